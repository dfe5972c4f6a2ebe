# What tools/test, tools/test-windows.sh, tools/fuzz and tools/flakes share:
# running the suite in parts that go on after a failure, recording each
# test's result, and the summary at the end. Sourced.
#
# Results go to the folder VELQOR_RESULTS (made by results_begin when it is
# not set, so a script run alone keeps its own):
#   tests.tsv   PART <tab> passed|failed|skipped <tab> TEST NAME
#   parts.tsv   PART <tab> SECONDS <tab> EXIT STATUS
#   begun       PART, as each began
#   out/N.txt   the output of the failed test on line N of tests.tsv, or the
#               reason of the skipped one
#   log/PART.txt  everything the part printed
# A part's name may hold slashes: "windows-x64/e2e patch_then_link" is a part
# of "windows-x64", and the summary counts its tests in both.

# results_begin: makes the results folder unless one is given; true when this
# script owns it (and so prints the summary).
results_begin() {
    if [ -n "${VELQOR_RESULTS:-}" ] && [ -d "$VELQOR_RESULTS" ]; then return 1; fi
    VELQOR_RESULTS=$(mktemp -d "${TMPDIR:-/tmp}/velqor-results-XXXXXX")
    export VELQOR_RESULTS
    mkdir -p "$VELQOR_RESULTS/out" "$VELQOR_RESULTS/log"
    : >"$VELQOR_RESULTS/tests.tsv"
    : >"$VELQOR_RESULTS/parts.tsv"
    : >"$VELQOR_RESULTS/begun"
    return 0
}

# record STATUS NAME [FILE]: one test's result in the current part, with the
# output of a failed one or the reason of a skipped one.
record() {
    local line
    printf '%s\t%s\t%s\n' "${VELQOR_PART:-?}" "$1" "$2" >>"$VELQOR_RESULTS/tests.tsv"
    if [ "$1" != passed ] && [ -n "${3:-}" ] && [ -f "$3" ]; then
        line=$(wc -l <"$VELQOR_RESULTS/tests.tsv")
        cp "$3" "$VELQOR_RESULTS/out/$line.txt"
    fi
}

# live LOG COMMAND...: runs the command with its output in LOG and on the
# terminal as it comes. A file, not a pipe: Wine's server and services,
# started by a command, keep a pipe open long after the command ended.
# The command (a program or a function) runs in a process group of its own,
# ended as a whole on Ctrl+C.
live() {
    local log=$1 pid tail status
    shift
    : >"$log"
    set -m
    ( "$@" ) >"$log" 2>&1 </dev/null &
    pid=$!
    set +m
    tail -n +1 -f --pid="$pid" "$log" &
    tail=$!
    trap 'kill -TERM -- -'"$pid"' 2>/dev/null; kill '"$tail"' 2>/dev/null; exit 130' INT TERM
    status=0
    wait "$pid" || status=$?
    wait "$tail" 2>/dev/null || true
    trap - INT TERM
    return "$status"
}

# say_failed WHAT STATUS LOG: names a failed command, its status and its
# last output lines.
say_failed() {
    {
        echo "FAIL: $1 exited with status $2$(exit_meaning "$2"); its last lines:"
        tail -n 25 "$3" | sed 's/^/  | /'
    } >&2
}

# exit_meaning STATUS: " (killed by SIGKILL)" and the like, for a status
# above 128 or a Windows exception code as Wine reports it.
exit_meaning() {
    local status=$1
    if [ "$status" -gt 128 ] && [ "$status" -lt 160 ]; then
        echo " (killed by SIG$(kill -l $((status - 128)) 2>/dev/null || echo $((status - 128))))"
    fi
}

# part NAME COMMAND...: runs one part of the suite and records how it went.
# A part that records no tests counts as one test under its own name; a part
# that fails without naming a failed test (it could not build, or could not
# start) is a failure under its own name, with its last lines.
part() {
    local name=$1 started=$SECONDS status=0 log before after failed_before failed_after
    shift
    # tools/test PART...: only the parts named (and always their own parts).
    if [ -n "${VELQOR_SELECTED:-}" ] && [[ "$name" != */* ]] && [[ " $VELQOR_SELECTED " != *" $name "* ]]; then
        return 0
    fi
    log=$VELQOR_RESULTS/log/$(printf '%s' "$name" | tr -c 'A-Za-z0-9_.-' '_').txt
    before=$(wc -l <"$VELQOR_RESULTS/tests.tsv")
    failed_before=$(grep -c $'\tfailed\t' "$VELQOR_RESULTS/tests.tsv" || true)
    printf "%s\n" "$name" >>"$VELQOR_RESULTS/begun"
    echo "== $name: $*"
    VELQOR_PART=$name live "$log" "$@" || status=$?
    after=$(wc -l <"$VELQOR_RESULTS/tests.tsv")
    failed_after=$(grep -c $'\tfailed\t' "$VELQOR_RESULTS/tests.tsv" || true)
    if [ "$failed_after" -gt "$failed_before" ]; then
        echo "FAIL: $name: $((failed_after - failed_before)) failed:" $(tail -n "+$((before + 1))" "$VELQOR_RESULTS/tests.tsv" | awk -F'\t' '$2 == "failed" { print $3 }') >&2
    elif [ "$status" -ne 0 ]; then
        say_failed "$name ($*)" "$status" "$log"
        local tail_file=$VELQOR_RESULTS/log/last-lines.txt
        {
            echo "$* exited with status $status$(exit_meaning "$status"); its last lines:"
            tail -n 40 "$log"
        } >"$tail_file"
        VELQOR_PART=$name record failed "$name (exited with status $status)" "$tail_file"
    elif [ "$after" -eq "$before" ]; then
        VELQOR_PART=$name record passed "$name"
    fi
    printf '%s\t%s\t%s\n' "$name" "$((SECONDS - started))" "$status" >>"$VELQOR_RESULTS/parts.tsv"
    local verdict=passed
    [ "$status" -eq 0 ] && [ "$failed_after" -eq "$failed_before" ] || verdict=FAILED
    echo "== $name: $verdict in $((SECONDS - started)) s"
    [ "$verdict" = passed ]
}

# run_ctest CTEST ARGS...: runs CTest and records each of its tests in the
# current part, with the output of each that failed and the reason of each
# skip, from the JUnit file that CTest writes for machines (--output-junit).
run_ctest() {
    local junit console status=0
    junit=$(mktemp "$VELQOR_RESULTS/ctest-XXXXXX.xml")
    rm -f "$junit"
    # Passed tests' output in full too: a script's skipped checks are named there.
    console=$(mktemp "$VELQOR_RESULTS/ctest-console-XXXXXX")
    live "$console" ctest --output-on-failure --output-junit "$junit" \
        --test-output-size-passed 1048576 --test-output-size-failed 1048576 "$@" || status=$?
    ctest_results "$junit" "$console"
    rm -f "$junit" "$console"
    return "$status"
}

# ctest_results JUNIT CONSOLE: records the tests of a CTest run from its JUnit
# file: each test passed, failed (with its output) or skipped (with its
# reason); and, as skipped too, each check that a passed shell test skipped
# ("skip N - NAME: REASON", tests/lib/test-lib.sh). Without the file (CTest
# could not start), a failure with the last lines CTest printed.
ctest_results() {
    local junit=$1 console=$2 dir
    dir=$(mktemp -d "$VELQOR_RESULTS/ctest-out-XXXXXX")
    if [ -s "$junit" ]; then
        perl -e '
            my ($file, $dir) = @ARGV;
            open(my $in, "<", $file) or die "$file: $!";
            local $/; my $xml = <$in>;
            sub text { my $t = shift; $t =~ s/&lt;/</g; $t =~ s/&gt;/>/g; $t =~ s/&quot;/"/g; $t =~ s/&apos;/\x27/g; $t =~ s/&amp;/&/g; $t }
            my $n = 0;
            open(my $list, ">", "$dir/list") or die;
            while ($xml =~ m{<testcase\s+name="([^"]*)"[^>]*?status="([^"]*)"[^>]*?(?:/>|>(.*?)</testcase>)}gs) {
                my ($name, $status, $body) = (text($1), $2, $3 // "");
                $name =~ s/ .*//;  # less the " # GetParam() = ..." of a parameterized case
                my ($out) = $body =~ m{<system-out>(.*?)</system-out>}s;
                $out = text($out // "");
                my ($message) = $body =~ m{<skipped\s+message="([^"]*)"}s;
                my $verdict = $status eq "run" ? "passed" : $status eq "fail" ? "failed" : "skipped";
                $n++;
                if ($verdict eq "failed") {
                    open(my $f, ">", "$dir/$n.txt"); print $f $out; close $f;
                } elsif ($verdict eq "skipped") {
                    # The reason: a script says it ("skip - TEST: REASON"),
                    # GoogleTest prints it below "Skipped", CTest says why it did not run.
                    my @lines = split /\n/, $out;
                    my $reason;
                    for my $i (0 .. $#lines) {
                        $reason = $1 if $lines[$i] =~ /^skip - [^:]*: (.*)$/;
                        $reason //= $lines[$i + 1] if $lines[$i] =~ /: Skipped$/ && $i < $#lines;
                    }
                    $reason //= text($message // "") || "not run";
                    open(my $f, ">", "$dir/$n.txt"); print $f "$reason\n"; close $f;
                }
                print $list "$n\t$verdict\t$name\n";
                if ($verdict eq "passed") {
                    for my $line (split /\n/, $out) {
                        next unless $line =~ /^skip \d+ - (.*?): (.*)$/;
                        $n++;
                        open(my $f, ">", "$dir/$n.txt"); print $f "$2\n"; close $f;
                        print $list "$n\tskipped\t$name: $1\n";
                    }
                }
            }
        ' "$junit" "$dir" || true
    fi
    if [ -s "$dir/list" ]; then
        local n status name
        while IFS=$'\t' read -r n status name; do
            record "$status" "$name" "$dir/$n.txt"
        done <"$dir/list"
    else
        # Ran no test at all (it could not start): a failure of its own.
        tail -n 40 "$console" >"$dir/none.txt"
        record failed "CTest ran no test" "$dir/none.txt"
    fi
    rm -rf "$dir"
}

# results_summary: each part with its passed, failed and skipped tests and
# its time (in the order the parts began, a part's own parts under it), every
# failed test with its output, every skipped test or check with its reason,
# and a last line
# "N passed, N failed, N skipped". False when anything failed.
results_summary() {
    local r=$VELQOR_RESULTS
    echo
    echo "======== Summary"
    awk -F'\t' '
        FILENAME ~ /begun$/ { order[++parts] = $1; next }
        FILENAME ~ /parts.tsv$/ { secs[$1] = $2; st[$1] = $3; done[$1] = 1; next }
        { for (i = 1; i <= parts; i++) if ($1 == order[i] || index($1, order[i] "/") == 1) count[order[i], $2]++ }
        END {
            for (i = 1; i <= parts; i++) {
                p = order[i]; name = p; depth = gsub(/\//, "/", name)
                note = !done[p] ? "  (did not end)" : st[p] != 0 && count[p, "failed"] == 0 ? "  (exit status " st[p] ")" : ""
                printf "%*s%-*s %5d passed %4d failed %4d skipped %6s s%s\n", 2 * depth, "", 44 - 2 * depth, p, \
                    count[p, "passed"], count[p, "failed"], count[p, "skipped"], done[p] ? secs[p] : "?", note
            }
        }' "$r/begun" "$r/parts.tsv" "$r/tests.tsv"
    local n=0 part status name skips=
    while IFS=$'\t' read -r part status name; do
        n=$((n + 1))
        if [ "$status" = skipped ]; then
            skips+="  $name  [$part]: $(head -c 300 "$r/out/$n.txt" 2>/dev/null | head -n1)"$'\n'
        fi
        [ "$status" = failed ] || continue
        echo
        echo "FAILED: $name  [$part]"
        if [ -f "$r/out/$n.txt" ]; then tail -n 40 "$r/out/$n.txt" | sed 's/^/  | /'; fi
    done <"$r/tests.tsv"
    if [ -n "$skips" ]; then
        echo
        echo "SKIPPED, with the reason:"
        printf '%s' "$skips"
    fi
    local passed failed skipped
    passed=$(grep -c $'\tpassed\t' "$r/tests.tsv" || true)
    failed=$(grep -c $'\tfailed\t' "$r/tests.tsv" || true)
    skipped=$(grep -c $'\tskipped\t' "$r/tests.tsv" || true)
    echo
    echo "$passed passed, $failed failed, $skipped skipped"
    [ "$failed" -eq 0 ]
}

# ctest_repeat N PART CTEST ARGS...: the same CTest run N times, each in a
# random order of its tests, as the parts "PART run 1" to "PART run N".
ctest_repeat() {
    local n=$1 name=$2 i
    shift 2
    for i in $(seq "$n"); do
        part "$name run $i" run_ctest --schedule-random "$@" || true
    done
}

# repeat_summary: after ctest_repeat, each run's figures, then each test that
# failed in any run with how often and the output of its first failure.
# False when any test failed.
repeat_summary() {
    local r=$VELQOR_RESULTS
    echo
    echo "======== Runs"
    awk -F'\t' '
        FILENAME ~ /parts.tsv$/ { order[++parts] = $1; secs[$1] = $2; next }
        { count[$1, $2]++ }
        END {
            for (i = 1; i <= parts; i++) {
                p = order[i]
                printf "%-40s %5d passed %4d failed %4d skipped %6d s\n", p, count[p, "passed"], count[p, "failed"], count[p, "skipped"], secs[p]
            }
        }' "$r/parts.tsv" "$r/tests.tsv"
    local runs
    runs=$(grep -c ' run [0-9]*$' "$r/begun" || true)
    echo
    echo "======== Tests that failed, with how many of the $runs runs they failed in"
    local names
    names=$(awk -F'\t' '$2 == "failed" { print $3 }' "$r/tests.tsv" | sort | uniq -c | sort -rn)
    if [ -z "$names" ]; then
        echo "none"
    else
        local count name line
        while read -r count name; do
            echo
            echo "$name: failed $count times"
            line=$(awk -F'\t' -v n="$name" '$2 == "failed" && $3 == n { print NR; exit }' "$r/tests.tsv")
            if [ -f "$r/out/$line.txt" ]; then
                echo "  the first failure ($(sed -n "${line}p" "$r/tests.tsv" | cut -f1)):"
                tail -n 40 "$r/out/$line.txt" | sed 's/^/  | /'
            fi
        done <<<"$names"
    fi
    # The tests of the runs; a step before them (a build, a prefix) counts
    # only when it failed.
    local passed failed skipped
    passed=$(awk -F'\t' '$1 ~ / run [0-9]+$/ && $2 == "passed"' "$r/tests.tsv" | wc -l)
    failed=$(grep -c $'\tfailed\t' "$r/tests.tsv" || true)
    skipped=$(awk -F'\t' '$1 ~ / run [0-9]+$/ && $2 == "skipped"' "$r/tests.tsv" | wc -l)
    echo
    echo "$passed passed, $failed failed, $skipped skipped"
    [ "$failed" -eq 0 ]
}
