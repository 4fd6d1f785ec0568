#!/usr/bin/env bash
# The real binary in an 80 x 25 tmux pane: typing into a field and cycling a list on each of the
# three pages, then Esc and 'y' end the program with status 0.
source "$(dirname "$0")/lib.sh"

e2e_start 80 25 "'$build/k40eedi-sim'"
wait_for "PN          : 2004000         2004008         2004016         2004024"

# Page 1: seven digits fill the PN of address 1 and move on to address 2; Down and Space turn its
# message type to PRIVATE.
keys -l 1234567
wait_for "PN          : 1234567         2004008"
keys Down Space
wait_for "Message type: PRIVATE         PRIVATE         PUBLIC          PUBLIC"

# Page 2: a title keeps its lower case; the Length of folder 0 takes two digits.
keys NPage
wait_for "P.2 PUBLIC FOLDER"
keys -l Inbox
wait_for "Title       : Inboxr 00       Folder 01"
keys Down
keys -l 25
wait_for "Length      : 25              01"

# Page 3: the hello message, then Up to the folder mode and Space.
keys NPage
wait_for "P.3 OPTIONS"
keys -l hello
wait_for "Hello message     : helloAV ORBA40TX -"
keys Up Space
wait_for "Pub. folder mode  : DISCONTINUOUS"
keys Down Down
keys -l 7
wait_for "Message tone A    : 7FFC"

keys Escape
wait_for "Exit? (Y/N)"
keys y
wait_exit 0
echo "ok"
