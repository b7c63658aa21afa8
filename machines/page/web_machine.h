#pragma once
// The machine of the web page: keys come from the page's thread, the processor is the PC of a
// fixed speed kept to the wall clock (realtime_machine.h), and the current directory lives in the
// browser's storage, where a replaced file is stored before the program goes on.

#include "pc/realtime_machine.h"

class WebMachine : public RealTimeMachine {
  public:
    int KeepFiles() override;
};
