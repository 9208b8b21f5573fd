/* Sample back-office rows for trying the update utility: departments,
   PLUs and scanned PLUs with several tax codes at character 8 and at
   character 13 of M_PROGRAM, prices with two decimals, and some open-price
   items (price 0) that the update leaves alone. Deterministic. */

SET TERM ^ ;

/* Departments: menu 01 has codes 1..30, menu 02 codes 1..12. */
EXECUTE BLOCK AS
  DECLARE m INTEGER = 1;
  DECLARE i INTEGER;
  DECLARE menu VARCHAR(10);
  DECLARE last_code INTEGER;
  DECLARE tax8 CHAR(1);
  DECLARE tax13 CHAR(1);
  DECLARE price DOUBLE PRECISION;
  DECLARE program VARCHAR(30);
BEGIN
  WHILE (m <= 2) DO
  BEGIN
    menu = '0' || m;
    last_code = CASE m WHEN 1 THEN 30 ELSE 12 END;
    i = 1;
    WHILE (i <= last_code) DO
    BEGIN
      tax8 = CASE WHEN MOD(i, 7) = 0 THEN '6' ELSE CAST(MOD(i, 4) + 1 AS CHAR(1)) END;
      tax13 = CASE WHEN MOD(i, 11) = 0 THEN '5' ELSE CAST(MOD(i, 3) + 1 AS CHAR(1)) END;
      program = '1000100' || tax8 || '0000' || tax13 || '000';
      /* A department set up before the XJ series has no character 13. */
      IF (menu = '02' AND i = 11) THEN program = '10001001';
      price = CASE WHEN MOD(i, 6) = 0 THEN 0
                   ELSE CAST(100 + MOD(i * 173, 1900) AS DOUBLE PRECISION) / 100 END;
      INSERT INTO MAS_DEPARTMENT (M_MENUCODE, M_CODE, M_NAME, M_Price, M_PROGRAM)
      VALUES (:menu, CAST(:i AS VARCHAR(10)),
              CASE MOD(:i, 10)
                WHEN 0 THEN 'GROCERY' WHEN 1 THEN 'BAKERY' WHEN 2 THEN 'DAIRY'
                WHEN 3 THEN 'BEVERAGES' WHEN 4 THEN 'FROZEN' WHEN 5 THEN 'PRODUCE'
                WHEN 6 THEN 'HOUSEHOLD' WHEN 7 THEN 'STATIONERY' WHEN 8 THEN 'TOYS'
                ELSE 'TOBACCO' END || ' ' || :menu || '-' || :i,
              :price, :program);
      i = i + 1;
    END
    m = m + 1;
  END
END^

/* PLUs: menu 01 codes 1001..1260, menu 02 codes 2001..2060. */
EXECUTE BLOCK AS
  DECLARE i INTEGER = 1;
  DECLARE menu VARCHAR(10);
  DECLARE code INTEGER;
  DECLARE price DOUBLE PRECISION;
BEGIN
  WHILE (i <= 320) DO
  BEGIN
    IF (i <= 260) THEN
    BEGIN
      menu = '01';
      code = 1000 + i;
    END
    ELSE
    BEGIN
      menu = '02';
      code = 2000 + i - 260;
    END
    price = CASE WHEN MOD(i, 25) = 0 THEN 0
                 ELSE CAST(99 + MOD(i * 739, 4900) AS DOUBLE PRECISION) / 100 END;
    INSERT INTO MAS_PLU (M_MENUCODE, M_CODE, M_NAME, M_Price, M_PROGRAM)
    VALUES (:menu, CAST(:code AS VARCHAR(20)), 'ITEM ' || :code, :price,
            '0100010' || CAST(MOD(:i * 7, 5) + 1 AS CHAR(1)) || '0000'
                      || CAST(MOD(:i, 4) + 1 AS CHAR(1)) || '000');
    i = i + 1;
  END
END^

/* Scanned PLUs: 300 barcodes in menu 01 and 40 in menu 02. Character 2 of
   M_PROGRAM is the item's own tax code, or 0 to take its department's;
   some departments are written zero-padded and a few do not exist. */
EXECUTE BLOCK AS
  DECLARE i INTEGER = 1;
  DECLARE n INTEGER;
  DECLARE menu VARCHAR(10);
  DECLARE own_tax CHAR(1);
  DECLARE department VARCHAR(10);
  DECLARE price DOUBLE PRECISION;
BEGIN
  WHILE (i <= 340) DO
  BEGIN
    IF (i <= 300) THEN
    BEGIN
      menu = '01';
      n = i;
    END
    ELSE
    BEGIN
      menu = '02';
      n = i - 300;
    END
    own_tax = CASE WHEN MOD(i, 3) = 0 THEN '0' ELSE CAST(MOD(i, 4) + 1 AS CHAR(1)) END;
    department = CASE WHEN MOD(i, 37) = 0 THEN '099'
                      WHEN MOD(i, 2) = 0 THEN LPAD(CAST(MOD(i, 30) + 1 AS VARCHAR(10)), 3, '0')
                      ELSE CAST(MOD(i, 30) + 1 AS VARCHAR(10)) END;
    price = CASE WHEN MOD(i, 30) = 0 THEN 0
                 ELSE CAST(150 + MOD(i * 457, 8000) AS DOUBLE PRECISION) / 100 END;
    INSERT INTO MAS_SCAN_PLU (M_MENUCODE, M_CODE, M_NAME, M_Price, M_PROGRAM, M_DEPARTMENT)
    VALUES (:menu, '9556' || LPAD(CAST(:n AS VARCHAR(10)), 9, '0'), 'SCANNED ITEM ' || :i, :price,
            '1' || :own_tax || '00010' || CAST(MOD(:i, 5) + 1 AS CHAR(1)) || '0000'
                || CAST(MOD(:i, 3) + 1 AS CHAR(1)) || '000',
            :department);
    i = i + 1;
  END
END^

SET TERM ; ^

COMMIT;
