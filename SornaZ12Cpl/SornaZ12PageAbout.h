// The sheet's About page: a kit page on template 136. It shows the
// program's and the unit's versions once its report is built; until then it
// is the page's frame and background only.
#pragma once

#include "SornaZ12Cpl/PanelContext.h"
#include "skin-kit/CoolPropertyPage.h"

class CSornaZ12PageAbout : public CCoolPropertyPage {
public:
    static constexpr UINT IDD = 136;

    explicit CSornaZ12PageAbout(PanelContext& context);

protected:
    PanelContext& context;
};
