#include "platform/product_identity.h"

namespace platform {

__attribute__((weak)) ProductIdentity LinkedProductIdentity() { return {}; }

}  // namespace platform
