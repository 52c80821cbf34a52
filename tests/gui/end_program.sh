# end_program and close_message_log now live in drive_program.sh, with the other steps
# that drive the program; this file keeps the name that journeys sourced them by.
# shellcheck shell=bash
source "$(dirname "${BASH_SOURCE[0]}")/drive_program.sh"
