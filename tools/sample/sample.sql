-- The sample database: a small web shop with its countries, customers,
-- products, orders and order lines, and a view of the order totals.
--
-- Rows are made from counters by recursive CTEs, so every run builds the
-- same data: about 1,500 customers, 250 products, 5,000 orders and 12,500
-- order lines. The columns cover every kind of value the protocol carries
-- (CHAR, VARCHAR, NUMERIC, DECIMAL, INTEGER, SMALLINT, TINYINT, REAL, FLOAT,
-- DOUBLE, DATE, TIME, booleans and 64-bit numbers), and some hold NULLs.
--
-- Run it with kelsql on an empty database, one statement after the other:
--   kelsql --create -d sample -f tools/sample/sample.sql

CREATE TABLE countries (
  code CHAR(2) PRIMARY KEY,
  name VARCHAR(40) NOT NULL,
  vat_rate DECIMAL(4,3) NOT NULL
);

INSERT INTO countries VALUES
  ('AT', 'Austria', 0.200), ('DE', 'Germany', 0.190), ('ES', 'Spain', 0.210),
  ('FR', 'France', 0.200), ('IT', 'Italy', 0.220), ('NL', 'Netherlands', 0.210),
  ('PL', 'Poland', 0.230), ('SE', 'Sweden', 0.250);

CREATE TABLE customers (
  id INTEGER PRIMARY KEY,
  name VARCHAR(60) NOT NULL,
  email VARCHAR(80),
  country CHAR(2) NOT NULL REFERENCES countries(code),
  born DATE,
  newsletter BOOLEAN NOT NULL,
  joined TIMESTAMP NOT NULL
);

WITH RECURSIVE
  n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500),
  named(i, first, last) AS (
    SELECT i,
      json_extract('["Anna","Ben","Clara","David","Elena","Felix","Greta","Hugo","Ines",'
        || '"Jonas","Karin","Luca","Marta","Nils","Olga","Paul","Rosa","Sven","Tara","Viktor"]',
        '$[' || (i % 20) || ']'),
      json_extract('["Berger","Costa","Dubois","Eriksson","Fischer","Garcia","Horvat",'
        || '"Jansen","Kowalski","Lindqvist","Moreau","Novak","Rossi","Schmidt","Vargas",'
        || '"Weber","Zielinski"]',
        '$[' || (i * 7 % 17) || ']')
    FROM n)
INSERT INTO customers
SELECT i,
  first || ' ' || last,
  CASE WHEN i % 9 = 0 THEN NULL
       ELSE lower(first) || '.' || lower(last) || i || '@example.com' END,
  json_extract('["AT","DE","ES","FR","IT","NL","PL","SE"]', '$[' || (i * 5 % 8) || ']'),
  CASE WHEN i % 13 = 0 THEN NULL
       ELSE date('1950-01-01', '+' || (i * 3571 % 18250) || ' days') END,
  i % 3 = 0,
  datetime('2019-01-01 08:00:00', '+' || (i * 86413 % 157766400) || ' seconds')
FROM named;

CREATE TABLE products (
  id INTEGER PRIMARY KEY,
  sku CHAR(8) NOT NULL UNIQUE,
  name VARCHAR(60) NOT NULL,
  category VARCHAR(20) NOT NULL,
  price NUMERIC(8,2) NOT NULL,
  weight_kg REAL,
  rating DOUBLE,
  stock SMALLINT NOT NULL,
  shelf TINYINT,
  barcode BIGINT NOT NULL,
  discontinued BOOLEAN NOT NULL
);

WITH RECURSIVE
  n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 250),
  kinds(i, adjective, noun, category) AS (
    SELECT i,
      json_extract('["Classic","Compact","Deluxe","Eco","Light","Nordic","Robust","Smart",'
        || '"Vintage","Quiet"]', '$[' || (i * 3 % 10) || ']'),
      json_extract('["kettle","lamp","backpack","chair","teapot","blanket","toaster","mug",'
        || '"umbrella","headphones","notebook","desk"]', '$[' || (i % 12) || ']'),
      json_extract('["kitchen","home","outdoor","furniture","kitchen","home","kitchen",'
        || '"kitchen","outdoor","electronics","office","furniture"]', '$[' || (i % 12) || ']')
    FROM n)
INSERT INTO products
SELECT i,
  printf('%s-%04d', upper(substr(category, 1, 3)), i),
  adjective || ' ' || noun,
  category,
  round(4.9 + (i * 37 % 180) + (i * 13 % 100) / 100.0, 2),
  CASE WHEN i % 17 = 0 THEN NULL ELSE (i * 13 % 400) / 100.0 + 0.05 END,
  CASE WHEN i % 11 = 0 THEN NULL ELSE round(1.0 + (i * 7919 % 4001) / 1000.0, 3) END,
  i * 97 % 1200,
  CASE WHEN i % 23 = 0 THEN NULL ELSE i % 40 + 1 END,
  4006381000000 + i * 7919,
  i % 29 = 0
FROM kinds;

CREATE TABLE orders (
  id INTEGER PRIMARY KEY,
  customer_id INTEGER NOT NULL REFERENCES customers(id),
  ordered_on DATE NOT NULL,
  ordered_at TIME NOT NULL,
  status VARCHAR(12) NOT NULL,
  shipping DECIMAL(6,2) NOT NULL,
  note TEXT
);

WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)
INSERT INTO orders
SELECT i,
  1 + (i * 7919 % 1500),
  date('2023-01-01', '+' || (i * 17 % 730) || ' days'),
  time('07:00:00', '+' || (i * 7207 % 54000) || ' seconds'),
  CASE WHEN i % 20 = 0 THEN 'cancelled'
       WHEN i > 4900 THEN 'open'
       WHEN i > 4800 THEN 'paid'
       WHEN i > 4700 THEN 'shipped'
       ELSE 'delivered' END,
  CASE i % 4 WHEN 0 THEN 0 WHEN 1 THEN 4.90 ELSE 6.50 END,
  CASE i % 37 WHEN 0 THEN 'leave at the door'
              WHEN 1 THEN 'gift wrap, please'
              WHEN 2 THEN 'call before delivery' END
FROM n;

CREATE TABLE order_lines (
  order_id INTEGER NOT NULL REFERENCES orders(id),
  line TINYINT NOT NULL,
  product_id INTEGER NOT NULL REFERENCES products(id),
  quantity SMALLINT NOT NULL,
  unit_price NUMERIC(8,2) NOT NULL,
  discount FLOAT,
  PRIMARY KEY (order_id, line)
);

WITH RECURSIVE l(line) AS (SELECT 1 UNION ALL SELECT line + 1 FROM l WHERE line < 4)
INSERT INTO order_lines
SELECT o.id, l.line, p.id,
  1 + (o.id * 11 + l.line) % 5 * ((o.id + l.line) % 3 = 0),
  p.price,
  CASE WHEN (o.id + l.line) % 7 = 0 THEN 0.1
       WHEN (o.id + l.line) % 11 = 0 THEN 0.25 END
FROM orders o
JOIN l ON l.line <= 1 + (o.id * 31 % 4)
JOIN products p ON p.id = 1 + (o.id * 53 + l.line * 97) % 250;

CREATE INDEX orders_by_customer ON orders(customer_id);
CREATE INDEX order_lines_by_product ON order_lines(product_id);

CREATE VIEW order_totals AS
SELECT o.id AS order_id, o.customer_id, o.ordered_on, o.status,
  count(*) AS lines,
  round(sum(l.quantity * l.unit_price * (1 - coalesce(l.discount, 0))) + o.shipping, 2) AS total
FROM orders o JOIN order_lines l ON l.order_id = o.id
GROUP BY o.id;
