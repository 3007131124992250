// The inverse transform's entry; the routine is in transform.h.
#include "gen/picture/transform.h"

namespace vt::gen {

VT_ENTRY(88032330, inverse_transform)

}  // namespace vt::gen
