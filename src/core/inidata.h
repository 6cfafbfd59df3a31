#pragma once
// The settings record: the values that have no control of their own. Owned
// by the main window; module windows write their placement into it when they
// close and read it when they open.

#include <cstdint>

struct TIniData {
    std::uint8_t bStyleindex = 0;
    std::int32_t itrCH1Offset = 0;
    std::int32_t itrCH2Offset = 0;
    std::int32_t iTriggerOffset = 0;
    std::int32_t iFFTleft = 0, iFFTtop = 0, iFFTWidth = 0, iFFTheigth = 0;
    std::int32_t iytleft = 0, iyttop = 0, iytWidth = 0, iytheigth = 0;
    std::int32_t iViewerleft = 0, iViewertop = 0, iViewerWidth = 0, iViewerHeight = 0;
    std::int32_t ixyleft = 0, ixytop = 0;
};
