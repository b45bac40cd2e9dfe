/* The functions of embedded.vq. */
#ifndef VEXA_BENCH_EMBEDDED_H
#define VEXA_BENCH_EMBEDDED_H

#ifdef __cplusplus
extern "C" {
#endif

/// Connects to a new in-memory database with the insert table and a fetch table of fetch_rows rows.
long vq_setup(long fetch_rows);
/// Empties the insert table.
long vq_clear(void);
/// Inserts n rows from host variables inside one transaction; SQLCODE.
long vq_insert(long n);
/// Fetches every row of the fetch table into host variables, adding them to *sum; the rows read.
long vq_fetch(double* sum);
/// Disconnects.
void vq_teardown(void);

#ifdef __cplusplus
}
#endif

#endif
