/* Back-office item master: the three tables whose selling prices the
   update utility rewrites. Dialect 3, character set NONE: codes and flag
   texts are 8-bit bytes stored as they are given. */

CREATE TABLE MAS_DEPARTMENT (
  M_MENUCODE   VARCHAR(10) NOT NULL,
  M_CODE       VARCHAR(10) NOT NULL,
  M_NAME       VARCHAR(40),
  M_Price      DOUBLE PRECISION DEFAULT 0,
  /* Flag characters; the tax code is character 8, or 13 in the XJ series
     layout. */
  M_PROGRAM    VARCHAR(30),
  CONSTRAINT PK_MAS_DEPARTMENT PRIMARY KEY (M_MENUCODE, M_CODE)
);

CREATE TABLE MAS_PLU (
  M_MENUCODE   VARCHAR(10) NOT NULL,
  M_CODE       VARCHAR(20) NOT NULL,
  M_NAME       VARCHAR(40),
  M_Price      DOUBLE PRECISION DEFAULT 0,
  M_PROGRAM    VARCHAR(30),
  CONSTRAINT PK_MAS_PLU PRIMARY KEY (M_MENUCODE, M_CODE)
);

CREATE TABLE MAS_SCAN_PLU (
  M_MENUCODE   VARCHAR(10) NOT NULL,
  /* Barcode. */
  M_CODE       VARCHAR(30) NOT NULL,
  M_NAME       VARCHAR(40),
  M_Price      DOUBLE PRECISION DEFAULT 0,
  /* Character 2 is the item's own tax code; "0" takes the department's. */
  M_PROGRAM    VARCHAR(30),
  /* Department code as text, possibly zero-padded ("005"). */
  M_DEPARTMENT VARCHAR(10),
  CONSTRAINT PK_MAS_SCAN_PLU PRIMARY KEY (M_MENUCODE, M_CODE)
);

GRANT ALL ON MAS_DEPARTMENT TO PUBLIC;
GRANT ALL ON MAS_PLU TO PUBLIC;
GRANT ALL ON MAS_SCAN_PLU TO PUBLIC;
GRANT ALL ON MAS_DEPARTMENT TO USER BVTTOY;
GRANT ALL ON MAS_PLU TO USER BVTTOY;
GRANT ALL ON MAS_SCAN_PLU TO USER BVTTOY;

COMMIT;
