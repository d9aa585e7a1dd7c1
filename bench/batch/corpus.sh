# Sourced by the benchmark scripts: the photographs they share (bench/corpus/, git-ignored),
# built once and reused. Real photographs from the Debian packages mate-backgrounds and
# lomiri-wallpapers-16.04, enlarged to size with a little seeded noise so they compress like
# camera files, JPEG quality 90; and an 800 x 300 RGBA watermark.
CORPUS=${CORPUS:-$ROOT/bench/corpus}

# Debian's ImageMagick policy caps the pixel cache at 256 MiB, too little for 24 MP.
mkdir -p "$CORPUS/magick"
cat > "$CORPUS/magick/policy.xml" <<'POLICY'
<policymap>
  <policy domain="resource" name="memory" value="4GiB"/>
  <policy domain="resource" name="map" value="8GiB"/>
  <policy domain="resource" name="width" value="64KP"/>
  <policy domain="resource" name="height" value="64KP"/>
  <policy domain="resource" name="area" value="4GP"/>
  <policy domain="resource" name="disk" value="16GiB"/>
</policymap>
POLICY
export MAGICK_CONFIGURE_PATH=$CORPUS/magick

# make_corpus SIZE COUNT: COUNT photos of SIZE (WxH) in $CORPUS/SIZE, and the watermark.
make_corpus() {
    local size=$1 count=$2 i target source sources
    mapfile -t sources < <(dpkg -L mate-backgrounds lomiri-wallpapers-16.04 2>/dev/null |
        grep -iE '\.jpe?g$' | sort | while read -r f; do [[ -f $f ]] && echo "$f"; done)
    (( ${#sources[@]} > 0 )) || { echo "no source photographs (scripts/install-deps.sh bench)" >&2; exit 1; }
    mkdir -p "$CORPUS/$size"
    for ((i = 1; i <= count; i++)); do
        target=$CORPUS/$size/photo$(printf %02d "$i").jpg
        [[ -s $target ]] && continue
        source=${sources[$(( (i - 1) % ${#sources[@]} ))]}
        echo "corpus: $target" >&2
        convert "$source" -resize "$size^" -gravity center -extent "$size" \
            -seed "$i" -attenuate 0.4 +noise Gaussian -quality 90 "$target.tmp.jpg"
        mv "$target.tmp.jpg" "$target"
    done
    # Translucent plate, opaque frame, soft-edged disc.
    WATERMARK=$CORPUS/watermark-800x300.png
    if [[ ! -s $WATERMARK ]]; then
        convert -size 800x300 xc:none \
            -fill 'rgba(255,255,255,0.55)' -draw 'roundrectangle 10,10 790,290 40,40' \
            -fill none -stroke 'rgba(20,20,20,1.0)' -strokewidth 12 -draw 'roundrectangle 30,30 770,270 30,30' \
            -stroke none -fill 'rgba(200,30,30,0.9)' -draw 'circle 150,150 150,60' \
            -fill 'rgba(20,20,20,1.0)' -draw 'rectangle 280,120 720,180' \
            "PNG32:$WATERMARK"
    fi
}
