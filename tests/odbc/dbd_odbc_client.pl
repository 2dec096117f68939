#!/usr/bin/perl
# The driver through Perl's DBI and DBD::ODBC, which describes each
# parameter before binding it and reads diagnostics the ODBC 2 way.
#
#   dbd_odbc_client.pl DSN USER PASSWORD
#
# Prints "ok N - what" or "not ok N - what" per check, then "done"; exits 1
# when a check failed.
use strict;
use warnings;
use utf8;
use DBI;
use Encode qw(encode decode);

my ($dsn, $user, $password) = @ARGV;
my ($count, $failed) = (0, 0);
sub check {
    my ($ok, $what) = @_;
    $count++;
    $failed++ unless $ok;
    print(($ok ? "ok" : "not ok") . " $count - $what\n");
}

my $dbh = DBI->connect("dbi:ODBC:DSN=$dsn", $user, $password,
                       { RaiseError => 0, PrintError => 0, AutoCommit => 1 });
check(defined $dbh, "connect by DSN" . ($dbh ? "" : ": $DBI::errstr"));
exit 1 unless $dbh;

$dbh->do("DROP TABLE IF EXISTS perl_items");
check($dbh->do("CREATE TABLE perl_items (id INTEGER PRIMARY KEY, name VARCHAR(40), "
               . "price DECIMAL(8,2), added DATE)"), "create");
my $insert = $dbh->prepare("INSERT INTO perl_items VALUES (?, ?, ?, ?)");
check($insert, "prepare with placeholders");
my @rows = ([1, encode("UTF-8", "Käse"), "4.50", "2024-01-31"], [2, "bread", "2.25", undef],
            [3, undef, undef, "1999-12-31"]);
my $inserted = 0;
$inserted += $insert->execute(@$_) // 0 for @rows;
check($inserted == 3, "three rows inserted ($inserted)");

my $got = $dbh->selectall_arrayref("SELECT id, name, price, added FROM perl_items ORDER BY id");
check($got && @$got == 3, "three rows read");
check($got->[0][1] eq encode("UTF-8", "Käse") && $got->[0][2] == 4.5 && $got->[0][3] eq "2024-01-31",
      "first row: " . join("|", map { $_ // "NULL" } @{ $got->[0] }));
check(!defined $got->[1][3] && !defined $got->[2][1] && !defined $got->[2][2], "NULLs read back");

my $sth = $dbh->prepare("SELECT name FROM perl_items WHERE price > ? ORDER BY id");
$sth->execute(3);
my @names = map { $_->[0] } @{ $sth->fetchall_arrayref };
check("@names" eq encode("UTF-8", "Käse"), "a numeric parameter in a condition");

my $tables = $dbh->table_info(undef, undef, "perl_items", undef)->fetchall_arrayref({});
check(@$tables == 1 && $tables->[0]{TABLE_NAME} eq "perl_items", "table_info");
my $columns = $dbh->column_info(undef, undef, "perl_items", undef)->fetchall_arrayref({});
check(join(",", map { $_->{COLUMN_NAME} } @$columns) eq "id,name,price,added", "column_info");

check(!$dbh->do("INSERT INTO perl_items VALUES (1, 'again', 1, NULL)"), "a duplicate key fails");
check(($dbh->state // "") eq "23000", "with SQLSTATE 23000 (" . ($dbh->state // "none") . ")");

$dbh->{AutoCommit} = 0;
$dbh->do("DELETE FROM perl_items");
$dbh->rollback;
$dbh->{AutoCommit} = 1;
my ($left) = $dbh->selectrow_array("SELECT count(*) FROM perl_items");
check($left == 3, "a rolled back delete leaves the rows ($left)");

$dbh->disconnect;
print "done\n";
exit($failed ? 1 : 0);
