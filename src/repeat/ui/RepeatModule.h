#pragma once

#include "repeat/RepeatScreen.h"
#include "repeat/TimerStuff.h"

#include <QPointer>

class MainScreen;
class RepeatDialog;

// The repeated measurement in the program: "Opak.měř." of the service panel opens Frm_opak
// modally, afresh or, after an interruption, as it was left. Holds the program's TimerStuff.
class RepeatModule {
public:
    RepeatModule(MainScreen& window, Services& services, AcquisitionCycle& cycle,
                 AcquisitionView& service, RepeatHost host);
    ~RepeatModule();
    RepeatModule(const RepeatModule&) = delete;
    RepeatModule& operator=(const RepeatModule&) = delete;

    // "Opak.měř.": shows the screen modally and returns when "Návrat" closed or hid it. Ignored
    // while another count runs (a control measurement owns the MCA).
    void Open();
    // The screen as the next opening shows it (built afresh when there is none).
    RepeatDialog* Prepare();
    RepeatDialog* dialog() const;
    TimerStuff& timers() { return timers_; }

private:
    MainScreen& window_;
    Services& services_;
    AcquisitionCycle& cycle_;
    AcquisitionView& service_;
    RepeatHost host_;
    TimerStuff timers_;
    QPointer<RepeatDialog> dialog_;
};
