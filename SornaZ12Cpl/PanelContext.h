// What the sheet, its pages and the scenes dialog work with: the texts, the
// one record of the unit's values, the device list and the server. The
// application object provides it; tests build one from a fake server.
#pragma once

#include "SornaZ12Cpl/PanelSettings.h"
#include "SornaZ12Cpl/ServiceClient.h"

class CQVLocalize;

struct PanelContext {
    CQVLocalize& texts;
    PanelSettings& settings;
    DeviceList& devices;
    ServiceClient& service;
};
