# Sourced by the test command and the scripts it runs: times each stage and, when the test
# command ends (passed or failed), prints a table of every stage's seconds so that a slow or
# failed stage shows at once.
#
#   stage "Normal build" cmake --build build     runs the command under a heading
#
# The first script that sources this owns the table; the scripts it starts add their stages to
# the same file (QVP_STAGE_FILE). A stage still running when its script exits is a failure.

_stage_name=""
_stage_started=0

if [ -z "${QVP_STAGE_FILE:-}" ]; then
  QVP_STAGE_FILE=$(mktemp)
  export QVP_STAGE_FILE
  _stage_owner=true
  _stage_total_started=$SECONDS
else
  _stage_owner=false
fi

_stage_record()
{
  printf '%s\t%d\t%s\n' "$_stage_name" $((SECONDS - _stage_started)) "$1" >>"$QVP_STAGE_FILE"
  _stage_name=""
}

stage()
{
  _stage_name=$1
  _stage_started=$SECONDS
  shift
  echo "== $_stage_name"
  "$@"
  _stage_record ok
}

# A stage that did not run, with the reason in the table.
stage_skipped()
{
  printf '%s\t-\t%s\n' "$1" "$2" >>"$QVP_STAGE_FILE"
}

# Call from the script's EXIT trap (stages_exit is the trap unless the script sets its own).
stages_exit()
{
  local status=$?
  [ -n "$_stage_name" ] && _stage_record FAILED
  if [ "$_stage_owner" = true ]; then
    echo
    echo "== Stages (seconds)"
    awk -F '\t' '{ printf "  %-40s %6s  %s\n", $1, $2, ($3 == "ok" ? "" : $3) }' "$QVP_STAGE_FILE"
    printf '  %-40s %6d\n' "Total" $((SECONDS - _stage_total_started))
    rm -f "$QVP_STAGE_FILE"
  fi
  return $status
}
trap stages_exit EXIT
