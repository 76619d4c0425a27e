/*
 * Runs the checks one after another over a single skin folder and gathers their faults in one
 * Findings. The layouts are loaded once, after the folder is known to be listable, and the
 * control, image and text checks share them.
 */
#include "product-check/product_check.h"

#include "product-check/configure_check.h"
#include "product-check/control_check.h"
#include "product-check/image_check.h"
#include "product-check/language_check.h"
#include "product-check/layout_set.h"
#include "product-check/skin_folder.h"
#include "product-check/text_fit_check.h"

namespace product_check {

Findings CheckProduct(const std::string& skinFolder, const CheckOptions& options) {
  Findings findings;
  const SkinFolder skin(skinFolder);
  // Without a listing the later checks would only add follow-on faults, so this one finding ends
  // the run.
  if (!skin.exists()) {
    findings.Add(skinFolder, 0, "cannot read this skin folder");
    return findings;
  }
  CheckConfigureFile(skin, &findings);
  const LayoutSet layouts(skin, &findings);
  CheckLookedUpControls(skin, layouts, &findings);
  CheckLayoutImages(skin, layouts, &findings);
  CheckLanguageFiles(skin, &findings);
  if (options.texts) CheckTextFits(skin, layouts, &findings);
  return findings;
}

}  // namespace product_check
