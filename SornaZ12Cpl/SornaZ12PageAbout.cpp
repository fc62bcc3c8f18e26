#include "SornaZ12Cpl/SornaZ12PageAbout.h"

CSornaZ12PageAbout::CSornaZ12PageAbout(PanelContext& context)
    : CCoolPropertyPage(IDD), context(context) {}
