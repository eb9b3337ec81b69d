-- Civil registry extract (database JUST, read-only source of another agency).
-- No ACTION_TYPE/PASS_ID columns: person registers join it on those unqualified names.
CREATE TABLE IF NOT EXISTS VW_JUST_SDB (
  P_PRIVATE_NUMBER VARCHAR(11) COLLATE TSQL NOT NULL PRIMARY KEY,
  P_FIRST NVARCHAR(50) COLLATE TSQL,
  P_LAST NVARCHAR(50) COLLATE TSQL,
  P_BIRTH_DATE DATE,
  P_DEATH_DATE DATE,
  P_DEATH_STATUS INT
);
