// The version line, the paged usage text and the library listing.
#pragma once

/// Writes the version line.
void show_logo();

/// Writes the version line and the usage text, pausing at each full screen
/// when standard output is a terminal.
void show_usage();

/// Writes the libraries a link would use (after the defaults are set).
void show_libraries();

/// Rows of the console of standard output; 0 when it cannot be told.
int console_rows();
