#pragma once
// An editor that can keep every key event for itself, so that no key reaches its views while a modal
// dialog runs. The file chooser finds it on the plug-in's editor.
class TQKeyGrabber {
public:
    virtual ~TQKeyGrabber() = default;
    virtual void grabAllKeys(bool grab) = 0;
};
