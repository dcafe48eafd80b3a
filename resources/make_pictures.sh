#!/bin/sh
# Draws the program's pictures from plain shapes: the program icon (32 x 32 for the windows and
# the sizes a desktop's icon theme asks for), the four little fight pictures of the hidden
# window and the grey-scale banner. The results are committed; run this again only after
# changing a drawing:
#
#   resources/make_pictures.sh
#
# Needs ImageMagick 6 (Debian's imagemagick) and the DejaVu fonts (fonts-dejavu-core).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
convert=/usr/bin/convert
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
for need in "$convert" "$font"; do
    if [ ! -e "$need" ]; then
        echo "make_pictures.sh: $need is missing (apt-get install imagemagick fonts-dejavu-core)" >&2
        exit 1
    fi
done

# No time stamps or other metadata, so that drawing again gives the same bytes.
png_options="-strip -define png:exclude-chunks=date,time"

# --- The program icon: a robot head on a dark rounded square. Drawn at 256 and scaled down.
icon_drawing="
  fill #1d2b4a roundrectangle 8,8 247,247 44,44
  fill #f2c14e stroke #f2c14e stroke-width 10 line 128,84 128,46
  stroke none circle 128,40 128,26
  fill #9aa7b8 roundrectangle 40,118 70,168 8,8 roundrectangle 186,118 216,168 8,8
  fill #d9e0ea roundrectangle 60,80 196,208 24,24
  fill #1d2b4a roundrectangle 82,110 174,152 16,16
  fill #ff5a36 circle 106,131 106,116 circle 150,131 150,116
  fill #1d2b4a rectangle 92,174 164,190
  fill #d9e0ea rectangle 106,174 114,190 rectangle 124,174 132,190 rectangle 142,174 150,190
"
mkdir -p "$here/icons"
for size in 16 22 24 32 48 64 128 256; do
    # shellcheck disable=SC2086
    "$convert" -size 256x256 xc:none -draw "$icon_drawing" -filter Lanczos \
        -resize "${size}x${size}" $png_options "PNG32:$here/icons/vrk-editor-$size.png"
done
cp "$here/icons/vrk-editor-32.png" "$here/icon32.png"

# --- The fight: a blue Tempryx beats an orange robot, in four pictures of 126 x 90.
# robot X FACING COLOUR HEAD POSE [ANGLE]: one robot standing at X on the ground (y $ground).
# FACING is 1 (looks right) or -1; HEAD is spikes or antenna; POSE is stand, punch or cheer.
robot()
{
    x=$1 facing=$2 colour=$3 head=$4 pose=$5 angle=${6:-0}
    echo "push graphic-context translate $x,$ground rotate $angle scale $facing,1"
    echo "fill #3b3b46 rectangle -9,-18 -3,0 rectangle 3,-18 9,0"
    echo "fill #5a5a68"
    case $pose in
    punch) echo "rectangle 12,-38 30,-33 circle 31,-35.5 35,-35.5 rectangle -17,-40 -13,-22" ;;
    cheer) echo "rectangle -17,-62 -13,-38 rectangle 13,-62 17,-38" ;;
    *) echo "rectangle 13,-40 17,-22 rectangle -17,-40 -13,-22" ;;
    esac
    echo "fill $colour roundrectangle -12,-42 12,-17 4,4"
    echo "fill $colour rectangle -8,-54 8,-43"
    case $head in
    spikes) echo "polygon -8,-54 -5,-60 -2,-54 1,-61 4,-54 7,-60 8,-54" ;;
    *) echo "stroke #3b3b46 line 0,-54 0,-61 stroke none fill #e04040 circle 0,-62 2,-62" ;;
    esac
    echo "fill #fff36a circle 4,-49 6,-49"
    echo "pop graphic-context"
}

ground=80
tempryx() { robot "$1" 1 '#3a6fd8' spikes "$2"; }
opponent() { robot "$1" -1 '#d8792a' antenna "$2" "${3:-0}"; }

# star X Y: the flash of a blow.
star()
{
    echo "fill #ffd23a stroke #e05a10 stroke-width 1"
    echo "polygon $1,$(($2 - 9)) $(($1 + 3)),$(($2 - 3)) $(($1 + 9)),$2 $(($1 + 3)),$(($2 + 3))" \
         "$1,$(($2 + 9)) $(($1 - 3)),$(($2 + 3)) $(($1 - 9)),$2 $(($1 - 3)),$(($2 - 3))"
    echo "stroke none"
}

fight_picture()
{
    name=$1 caption=$2 drawing=$3
    "$convert" -size 126x90 gradient:'#bcd3f0'-'#eef4fb' \
        -fill '#7d6a55' -draw "rectangle 0,80 125,89" \
        -fill '#9c8a74' -draw "rectangle 0,80 125,81" \
        -draw "$drawing" \
        -font "$font" -pointsize 11 -fill '#1d2b4a' -gravity north -annotate +0+4 "$caption" \
        -strip "$here/$name"
}

fight_picture fight1.gif "ROUND 1" "$(tempryx 35 stand) $(opponent 91 stand)"
fight_picture fight2.gif "BAM!" "$(tempryx 45 punch) $(opponent 85 stand) $(star 76 44)"
fight_picture fight3.gif "OUCH!" "$(tempryx 45 stand) $(opponent 92 stand 35)"
# Lying on its back, the knocked-out robot reaches to the right of X.
fight_picture fight4.gif "K.O." "$(tempryx 34 cheer) $(ground=68 opponent 58 stand 90)"

# --- The banner: 619 x 73, grey scale.
"$convert" -size 619x73 gradient:gray18-gray48 \
    -fill gray60 -draw "rectangle 0,0 618,2 rectangle 0,70 618,72" \
    -fill gray30 -draw "rectangle 0,8 618,9 rectangle 0,63 618,64" \
    -draw "$(ground=68 robot 40 1 gray75 spikes punch) $(ground=68 robot 579 -1 gray70 antenna stand)" \
    -font "$font" -pointsize 30 -fill gray92 -stroke gray10 -strokewidth 1 \
    -gravity center -annotate +0-4 "VORRKAN TOURNAMENTS" \
    -stroke none -pointsize 10 -fill gray80 -annotate +0+24 "made with the tournament editor" \
    -colorspace Gray -type Grayscale -quality 90 -strip "$here/banner.jpg"
