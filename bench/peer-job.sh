#!/usr/bin/env bash
# The peer: the same job done by a script around zenity, as one would without Verloom.
# Asks for the card family in a radio list, stores its token beside this script's
# working folder, then shows a two-second progress.
set -eu
choice=$(zenity --list --radiolist --title "Verloom peer" --text "Ostrel DAQ Cards :" \
    --column "" --column "Card" \
    FALSE "NI - E Series Card (PCI-6034E)" \
    FALSE "Exacq A/D Cards (CM2110 / CM2210 / CM2220)" \
    TRUE "NI - M Series Cards (PCI-6220 / PCI-6250)" 2>/dev/null) || exit 1
case $choice in
NI\ -\ E*) token=NI ;;
Exacq*) token=EXACQ ;;
*) token=MNI ;;
esac
printf '%s\r\n' "$token" >cardtype.txt
for i in $(seq 0 100); do
    echo "$i"
    sleep 0.015
done | zenity --progress --auto-close --title "Verloom peer" --text "Configuring DAQ Card ..." 2>/dev/null
