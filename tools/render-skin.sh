#!/usr/bin/env bash
# Renders every page of the skin in every language to PNG files with skin-viewer (headless),
# for looking at: texts must fit their controls, nothing may overlap or be cut.
#
#   tools/render-skin.sh [build folder, build/local by default] [language ...]
#
# Output: <build>/skin-renders/<language>/{main_collapsed,main_licence,main_settings,running,
#         finished,finished_shortcut,failed,msgbox_2,msgbox_3,msgbox_4,msgbox_8,msgbox_11}.png,
#         overlay.png and msgbox_5.png (the download box, which has no language texts).
# The window code applies the texts the same way: install_page labels go to the controls of the
# same name, message_page keys by message kind, the licence holder's text to "license_text".
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/local}
shift || true
viewer=$build/bin/skin-viewer
skin=$build/skin            # the staged archive folder (base skin, product skin and generated files)
out=$build/skin-renders

languages=("$@")
if [ ${#languages[@]} -eq 0 ]; then
  languages=(english japanese chinese spanish german french russian portuguese arabic italiano
             chinesetrad korean nederland indonesian turkish hindi thai malay swedish czech)
fi

[ -x "$viewer" ] || { echo "render-skin: $viewer is missing (build the skin-viewer target)" >&2; exit 2; }
[ -d "$skin" ] || { echo "render-skin: $skin is missing (build the skin_archive target)" >&2; exit 2; }
command -v xmllint >/dev/null || { echo "render-skin: xmllint is missing (scripts/setup)" >&2; exit 2; }

# The one place that knows skin-viewer's command line.
#   render <png> <layout> <language file or -> [name=value control settings ...]
# Settings: "<control>.text=...", "<control>.visible=true|false", "<control>.selected=<index>",
# "<control>.bkimage=...", "<control>.height=...", "<control>.value=...", "window.height=...".
# The language of the texts of the language being rendered ($text_language, empty
# outside the loop) picks the regional glyph forms of Chinese, Japanese and Korean.
render() {
  local png=$1 layout=$2 language=$3
  shift 3
  local args=(--skin "$skin" --layout "$layout" --png "$png")
  [ "$language" = - ] || args+=(--language "$language")
  [ -z "${text_language:-}" ] || args+=(--text-language "$text_language")
  for setting in "$@"; do args+=(--set "$setting"); done
  "$viewer" "${args[@]}"
}

# Text of a label in a language file (XML entities decoded).
text_of() {
  local file=$1 page=$2 key=$3
  xmllint --xpath "string(//*[@name='$page']/*[@name='$key']/@text)" "$skin/language/$file"
}

licence_of() {
  xmllint --xpath "string(//*[@name='$1']/@text)" "$skin/License.xml"
}

# Licence holder and base panel height by language file stem, as the window's table has them.
declare -A licence=([english]=english:1370 [japanese]=japanese:1320 [chinese]=chinese:1095
  [spanish]=spanish:1440 [german]=german:1485 [french]=french:1410 [russian]=russian:1445
  [portuguese]=portuguese:1295 [arabic]=arabic:1195 [italiano]=italiano:1345
  [chinesetrad]=chinesetrad:1095 [korean]=korean:1175 [nederland]=nederlands:1485
  [indonesian]=indonesian:1370 [turkish]=turkish:1370 [hindi]=hindi:1370 [thai]=thai:1175
  [malay]=malay:1410 [swedish]=swedish:1410 [czech]=czech:1410)

# Message kinds rendered: icon, description, yes key, no key ("" hides the no button).
declare -A kinds=(
  [2]="skin/message_help.png|CancelDesText|YesText|NoText"
  [3]="skin/message_help.png|AppExistDesText|OkButtonText|NoText"
  [4]="skin/message_exclamation.png|PathErrorDesText|OkButtonText|"
  [8]="skin/message_exclamation.png|UrlFailDexText|ConfirmText|CancelText"
  [11]="skin/message_exclamation.png|NoEnoughSpaceDesText|OkButtonText|")

# Language tag of a language file stem where the script needs one.
text_language_of() {
  case $1 in
    chinese) echo zh-CN ;;
    chinesetrad) echo zh-TW ;;
    japanese) echo ja ;;
    korean) echo ko ;;
  esac
}

for lang in "${languages[@]}"; do
  file=language_$lang.xml
  text_language=$(text_language_of "$lang")
  dir=$out/$lang
  mkdir -p "$dir"
  holder=${licence[$lang]%%:*}
  height=$(( ${licence[$lang]##*:} + 170 ))
  progress=$(printf "$(text_of "$file" install_page install_label)" 45)
  main=(main_tablayout.selected=0 page_layout.selected=0)

  render "$dir/main_collapsed.png" InstallMainWnd.xml "language/$file" "${main[@]}" window.height=360
  render "$dir/main_licence.png" InstallMainWnd.xml "language/$file" "${main[@]}" window.height=560 \
    set_layout.selected=0 "license_text.text=$(licence_of "license_$holder")" \
    "license_text_layout.height=$height"
  render "$dir/main_settings.png" InstallMainWnd.xml "language/$file" "${main[@]}" window.height=560 \
    set_layout.selected=1
  render "$dir/running.png" InstallMainWnd.xml "language/$file" window.height=360 \
    main_tablayout.selected=1 "install_label.text=$progress" install_progress.value=45
  finished=(window.height=360 main_tablayout.selected=0 page_layout.selected=1
            backgroudlayout.bkimage=skin/backgroud_complete.png)
  render "$dir/finished.png" InstallMainWnd.xml "language/$file" "${finished[@]}" \
    finish_label.visible=true "start_app.text=$(text_of "$file" install_page start_app)"
  render "$dir/failed.png" InstallMainWnd.xml "language/$file" "${finished[@]}" \
    text_fail_retry.visible=true text_fail_advice.visible=true img_warning.visible=true \
    "start_app.text=$(text_of "$file" install_page retry_btn)"

  for kind in "${!kinds[@]}"; do
    IFS='|' read -r icon describe yes no <<<"${kinds[$kind]}"
    settings=("iconimage.bkimage=$icon"
              "msg_describe.text=$(text_of "$file" message_page "$describe")"
              "btn_yes.text=$(text_of "$file" message_page "$yes")")
    if [ -n "$no" ]; then
      settings+=("btn_no.text=$(text_of "$file" message_page "$no")")
    else
      settings+=(btn_no.text= btn_no.visible=false)
    fi
    render "$dir/msgbox_$kind.png" MessageBox.xml - "${settings[@]}"
  done
  render "$dir/finished_shortcut.png" InstallMainWnd.xml "language/$file" "${finished[@]}" \
    finish_label.visible=true start_app.visible=false text_startshortcut.visible=true \
    "text_startshortcut.text={f 18}$(text_of "$file" message_page ClickShortcutToLaunchText){/f}"
  echo "render-skin: $lang"
done
text_language=
render "$out/overlay.png" transWnd.xml -
render "$out/msgbox_5.png" MessageBox_down.xml -
echo "render-skin: PNGs in $out"
