// Named settings: the stored per-user settings or the process environment,
// and the once-per-process client start-up run by the first lookup.
#pragma once

/// Value of a named setting, or null when not set. Runs the client start-up
/// on the first call. The value is borrowed: never free or modify it.
const char* lookup_setting(const char* name);

/// Puts NAME=value into the process environment for child processes.
/// Yields 0, or -2 when memory runs out or the environment refuses it.
int put_process_setting(const char* name, const char* value);

/// DBNLS as a mode: 1 for exactly "1", 2 for exactly "2", otherwise 0.
int dbnls_mode();

/// Default installation directory when ORVANTDIR has no value: on Windows
/// "c:\orvant"; on POSIX the directory above the one holding the running
/// program (so an installed tree is relocatable).
const char* default_orvant_dir();

/// Test seam: every lookup_setting (and so dbnls_mode) is answered by
/// `lookup`, without the start-up, and every put_process_setting goes to
/// `put`, instead of the stored settings and the process environment.
/// Null restores the real source.
void settings_seam_for_test(const char* (*lookup)(const char* name),
                            int (*put)(const char* name, const char* value));

/// The settings' one reset for tests: forgets the start-up (record, client
/// context) and the trace, so the next lookup runs it again and reloads the
/// stored settings. The seam stays as set.
void settings_reset_for_test();

/// What the start-up holds, as tests see it.
struct SettingsProbe {
  bool started;       ///< the start-up has completed
  bool have_context;  ///< it holds a client context
  bool have_record;   ///< it holds a stored-settings record
};
SettingsProbe settings_probe_for_test();
