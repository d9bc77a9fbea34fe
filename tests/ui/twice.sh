#!/bin/sh
# Runs a test again when it fails once. For the screen-reader test only: a
# real Orca on its own buses answers the keys late on a loaded machine (D-Bus
# "NoReply" in its log) and then misses a sentence that a second run hears.
# The first run's output stays in the log; a skip (77) is not run again.
"$@"
status=$?
case $status in
  0|77) exit $status ;;
esac
echo "twice.sh: the first run failed (status $status); running it once more"
exec "$@"
