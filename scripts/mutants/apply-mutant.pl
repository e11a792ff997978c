#!/usr/bin/perl
# Applies one mutant to a C++ source file, in place, keyed on constructs of
# the code rather than on whole lines:
#
#   apply-mutant.pl FILE SCOPE EDIT ARGS...
#
# SCOPE is a Perl regular expression that names one definition in FILE (a
# function, or an array with its initializer): its match must be followed by
# a "{" before any ";", and exactly one match in FILE may be so followed. The
# edit stays within the braces that open there:
#
#   replace REGEX TEXT   REGEX must match exactly once inside; the match is
#                        replaced by TEXT ($1, $2, ... refer to its groups)
#   prepend TEXT         TEXT goes right after the opening brace
#   literal N TEMPLATE   the N-th number (0-based) inside becomes TEMPLATE,
#                        with "#" standing for the number
#
# Comments and string literals are skipped when braces are matched and
# numbers counted. Anything that does not hold (no definition, two of them,
# no match, two matches) stops with a message that says what and exit status
# 2, and the file is left as it was.
use strict;
use warnings;

my ($file, $scope, $edit, @args) = @ARGV;
defined $edit or fail("usage: apply-mutant.pl FILE SCOPE EDIT ARGS...");

open(my $in, '<', $file) or fail("cannot read $file: $!");
my $text = do { local $/; <$in> };
close $in;

# Offsets of code, with comments and literals masked by spaces, so that
# braces and numbers are found only where the compiler sees them.
my $code = mask($text);

my @openings;
while ($code =~ /$scope/g) {
  my $end = pos($code);
  my $brace = index($code, '{', $end);
  my $semicolon = index($code, ';', $end);
  next if $brace < 0 || ($semicolon >= 0 && $semicolon < $brace);
  push @openings, $brace;
}
@openings == 1 or fail(@openings == 0
  ? "no definition matches /$scope/ in $file"
  : scalar(@openings) . " definitions match /$scope/ in $file");
my $open = $openings[0];
my $close = matchingBrace($code, $open);
my ($from, $to) = ($open + 1, $close);  # the inside of the braces
my $inside = substr($text, $from, $to - $from);
my $inside_code = substr($code, $from, $to - $from);

if ($edit eq 'replace') {
  my ($pattern, $replacement) = @args;
  defined $replacement or fail("replace needs REGEX and TEXT");
  my @found;
  while ($inside_code =~ /$pattern/g) {
    push @found, [$-[0], $+[0], [map { substr($inside, $-[$_], $+[$_] - $-[$_]) } 1 .. $#-]];
  }
  @found == 1 or fail(@found == 0
    ? "/$pattern/ not found in the definition of /$scope/ in $file"
    : scalar(@found) . " matches of /$pattern/ in the definition of /$scope/ in $file");
  my ($start, $end, $groups) = @{$found[0]};
  (my $new = $replacement) =~ s/\$(\d)/$groups->[$1 - 1] \/\/ ''/ge;
  substr($inside, $start, $end - $start) = $new;
} elsif ($edit eq 'prepend') {
  my ($statement) = @args;
  defined $statement or fail("prepend needs TEXT");
  $inside = "\n$statement\n" . $inside;
} elsif ($edit eq 'literal') {
  my ($n, $template) = @args;
  defined $template && $n =~ /^\d+$/ or fail("literal needs N and TEMPLATE");
  my $number = qr/(?<![\w.])(?:0[xX][0-9a-fA-F.]+(?:[pP][-+]?\d+)?|\d[\d.]*(?:[eE][-+]?\d+)?)\w*/;
  my $seen = 0;
  my $done = 0;
  while ($inside_code =~ /$number/g) {
    next if $seen++ != $n;
    my ($start, $end) = ($-[0], $+[0]);
    (my $new = $template) =~ s/#/substr($inside, $start, $end - $start)/ge;
    substr($inside, $start, $end - $start) = $new;
    $done = 1;
    last;
  }
  $done or fail("the definition of /$scope/ in $file holds $seen numbers, not " . ($n + 1));
} else {
  fail("unknown edit '$edit' (replace, prepend or literal)");
}

substr($text, $from, $to - $from) = $inside;
open(my $out, '>', $file) or fail("cannot write $file: $!");
print $out $text;
close $out or fail("cannot write $file: $!");
exit 0;

sub fail {
  print STDERR "$_[0]\n";
  exit 2;
}

# The text with every comment, string and character literal replaced by
# spaces (line ends kept), so offsets stay the same.
sub mask {
  my ($s) = @_;
  $s =~ s{
      (//[^\n]*)
    | (/\*.*?\*/)
    | ("(?:\\.|[^"\\\n])*")
    | ('(?:\\.|[^'\\\n])*')
  }{ (my $m = $&) =~ s/[^\n]/ /g; $m }gsxe;
  return $s;
}

sub matchingBrace {
  my ($s, $at) = @_;
  my $depth = 0;
  for (my $i = $at; $i < length $s; ++$i) {
    my $c = substr($s, $i, 1);
    if ($c eq '{') {
      ++$depth;
    } elsif ($c eq '}') {
      return $i if --$depth == 0;
    }
  }
  fail("the braces that open at offset $at of $file do not close");
}
