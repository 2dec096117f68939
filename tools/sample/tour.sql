-- A short look at the sample database, run by scripts/run.sh when its
-- standard input is not a terminal.
\dt
\d orders
-- Revenue per country in 2024, from a join of four tables.
SELECT co.name AS country,
       count(DISTINCT o.id) AS orders,
       count(DISTINCT o.customer_id) AS customers,
       round(sum(l.quantity * l.unit_price * (1 - coalesce(l.discount, 0))), 2) AS revenue
  FROM orders o
  JOIN customers c ON c.id = o.customer_id
  JOIN countries co ON co.code = c.country
  JOIN order_lines l ON l.order_id = o.id
 WHERE o.status <> 'cancelled' AND o.ordered_on >= '2024-01-01'
 GROUP BY co.name
 ORDER BY revenue DESC;
-- A few products, with a NULL or two among their values.
SELECT sku, name, price, weight_kg, rating, stock, shelf, barcode, discontinued
  FROM products
 WHERE id BETWEEN 17 AND 23;
