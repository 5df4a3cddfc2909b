-- sybase2db.sql - two databases of one Sybase server, hand-written for the
-- small schema (tables orders and lines, lines.oid referencing orders.id):
-- the database "shopdb" keeps lines, whose foreign key references orders
-- in the database "orderdb". Each database has its own mirror (of the same
-- schema); run this on both, after naming the mirror's database:
--     CREATE TEMP TABLE syb_role (db TEXT); INSERT INTO syb_role VALUES ('shopdb');
-- Both databases know the key, each naming the other's table with its
-- database (Sybase keeps a key across databases in both). The alias of each
-- mirror takes its database's server name (the server's 27 characters,
-- then the database's name), so that catalog services finds the alias
-- serving the database a relationship names.
UPDATE syb_database SET curr_db = (SELECT db FROM syb_role);
INSERT INTO syb_remote (fk_id, side, db, uid, cid, tbl)
SELECT f.fk_id, r.side, r.other, u.uid, u.name, CASE r.side WHEN 'P' THEN p.name ELSE d.name END
  FROM syb_role m
  JOIN (SELECT 'shopdb' AS db, 'P' AS side, 'orderdb' AS other UNION ALL SELECT 'orderdb', 'D', 'shopdb') r
    ON r.db = m.db
  JOIN cat_fkey f JOIN cat_object d ON d.obj_id = f.obj_id JOIN cat_object p ON p.obj_id = f.ref_obj_id
  JOIN cat_user u ON u.uid = CASE r.side WHEN 'P' THEN p.uid ELSE d.uid END
 WHERE d.name = 'lines' AND p.name = 'orders';
