/* The SQL communication area: the result of the last embedded statement. */
#ifndef VEXA_SQLCA_H
#define VEXA_SQLCA_H

#ifdef __cplusplus
extern "C" {
#endif

/* Length of sqlerrm, terminator included. */
#define VEXRT_ERRM_LEN 256

struct sqlca_s {
  long sqlcode;                 /* 0 success, 100 no (more) rows, < 0 error */
  char sqlerrm[VEXRT_ERRM_LEN]; /* message of the last error, NUL-terminated */
  long sqlerrd[6];              /* [1] database result code, [2] rows processed */
  char sqlwarn[8];              /* [0] 'W' when any warning is set, [1] 'W' text cut */
};

/* The one communication area of the program, reset by every statement. */
extern struct sqlca_s sqlca;

#define SQLCODE (sqlca.sqlcode)

/* Result codes of the run-time library (sqlca.sqlcode). */
#define VEXRT_OK 0
#define VEXRT_NOT_FOUND 100
#define VEXRT_E_DATABASE (-1)        /* the database refused the statement */
#define VEXRT_E_MANY_ROWS (-2)       /* a singleton select found several rows */
#define VEXRT_E_NO_CONNECTION (-3)   /* no current connection, or no such connection */
#define VEXRT_E_UNKNOWN_NAME (-4)    /* unknown or closed cursor or statement */
#define VEXRT_E_NULL_NO_IND (-5)     /* NULL read without an indicator under -icheck */
#define VEXRT_E_CONVERSION (-6)      /* a value does not convert to its host variable */
#define VEXRT_E_CONNECTION_NAME (-7) /* CONNECT AS a name already open */
#define VEXRT_E_NO_MEMORY (-8)       /* the run-time library ran out of memory */

#ifdef __cplusplus
}
#endif

#endif
