#!/bin/bash
# A voice for speech-dispatcher's generic module that takes as long as a real one: espeak-ng
# (Orca's voice on Debian) makes the speech of TEXT at its default rate, in its default
# voice (given the language as well, Debian 13's speech-dispatcher had it say nothing),
# and the voice speaks for as long as that speech lasts. It logs "said ID START-TIME SECONDS TEXT" as
# it starts and "done ID END-TIME" once it has said it all; where a screen reader cuts the
# utterance short, speech-dispatcher ends it first, as it would a real voice, and no "done"
# follows.
#   paced-voice.sh TEXT
text=$1
export LC_ALL=C.UTF-8
# Beside the log, in the test's folder: speech-dispatcher ends a voice cut short, and the
# test's end removes what that left.
wav=$(mktemp "$(dirname "$PACED_LOG")/paced.XXXXXX")
espeak-ng -w "$wav" -- "$text" 2>/dev/null
seconds=$(python3 -c 'import sys, wave; w = wave.open(sys.argv[1]); print("%.3f" % (w.getnframes() / w.getframerate()))' "$wav")
rm -f "$wav"
printf 'said %s %s %s %s\n' "$$" "$(date +%s.%N)" "$seconds" "$(printf %s "$text" | tr '\n' ' ')" >>"$PACED_LOG"
sleep "$seconds" && printf 'done %s %s\n' "$$" "$(date +%s.%N)" >>"$PACED_LOG"
