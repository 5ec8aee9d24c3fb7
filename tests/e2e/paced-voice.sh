#!/bin/bash
# A speech synthesizer for speech-dispatcher's generic module that takes as long as a voice
# at about 175 words a minute: 0.2 s and a fifteenth of a second for each character. It
# logs "said ID START-TIME SECONDS TEXT" as it starts and "done ID END-TIME" once it has
# said it all; where a screen reader cuts the utterance short, speech-dispatcher ends it first, as
# it would a real voice, and no "done" follows.
text=$1
export LC_ALL=C.UTF-8
seconds=$(awk -v n="${#text}" 'BEGIN { printf "%.3f", 0.2 + n / 15 }')
printf 'said %s %s %s %s\n' "$$" "$(date +%s.%N)" "$seconds" "$(printf %s "$text" | tr '\n' ' ')" >>"$PACED_LOG"
sleep "$seconds" && printf 'done %s %s\n' "$$" "$(date +%s.%N)" >>"$PACED_LOG"
