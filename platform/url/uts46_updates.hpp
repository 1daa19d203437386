// Entries of the current UTS #46 IDNA mapping table that ICU 72 (Debian 12, Unicode 15.0)
// still has in their older form.
#pragma once

#include <string>

namespace zek::url {

// Applies those entries to a domain before it goes to ICU: the code points that the current
// table maps get their mapping, the ones it ignores are removed. Everything else is left to
// ICU's own table.
void apply_uts46_mapping_updates(std::u32string& domain);

}  // namespace zek::url
