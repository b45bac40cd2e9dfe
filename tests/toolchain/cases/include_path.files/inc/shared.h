/* Host variables shared by the programs that include this file. */
EXEC SQL BEGIN DECLARE SECTION;
int shared_count;
EXEC SQL END DECLARE SECTION;
