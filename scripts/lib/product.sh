# Sourced by the scripts that build a product: `--product <folder>` and the facts of a build.
#
# product_args "$@"      takes a leading `--product <folder>` (any folder, also outside the
#                        checkout); sets product_dir (absolute; default products/velmora),
#                        product_suffix (empty for the default, else "-<folder name>", for the
#                        build folder) and args (the arguments left)
# product_facts <build>  reads <build>/product.env: sets product_package, product_caption,
#                        product_version, product_downloader_id
product_args() {
  product_dir=$root/products/velmora
  product_suffix=""
  args=()
  while [ $# -gt 0 ]; do
    case "$1" in
      --product)
        [ $# -ge 2 ] || { echo "--product needs a folder" >&2; exit 2; }
        [ -d "$2" ] || { echo "--product: no folder $2" >&2; exit 2; }
        product_dir=$(realpath "$2")
        shift 2 ;;
      *) args+=("$1"); shift ;;
    esac
  done
  [ "$product_dir" = "$(realpath "$root/products/velmora")" ] ||
    product_suffix="-$(basename "$product_dir")"
}

product_facts() {
  local key value
  while IFS='=' read -r key value; do
    case "$key" in
      package) product_package=$value ;;
      caption) product_caption=$value ;;
      version) product_version=$value ;;
      downloader_id) product_downloader_id=$value ;;
    esac
  done <"$1/product.env"
}
