// A library that loads but holds no player: what the tone meets when its
// module's place holds something else.
#include <QtGlobal>

extern "C" Q_DECL_EXPORT int korvane_foreign_module_answer()
{
    return 42;
}
