#pragma once
// The editor interface of a plug-in object. The plug-in owns its editor (AudioEffect::setEditor)
// and deletes it when it is destroyed; the view framework's editor base implements it.
#include "plugin/aeffect.h"

class AudioEffect;

class AEffEditor {
public:
    explicit AEffEditor(AudioEffect* effect = nullptr);
    virtual ~AEffEditor();

    virtual AudioEffect* getEffect();
    virtual bool getRect(ERect** rect);             // no rectangle: *rect = null, false
    virtual bool open(void* parent, void* second);  // keeps both pointers, false
    virtual void close();                           // forgets the parent window
    virtual bool isOpen();                          // true while there is a parent window
    virtual void idle();
    virtual void draw(ERect* rect);
    virtual int mouse(int x, int y);  // 0
    virtual int key(int keyCode);     // 0
    virtual bool onKeyDown(VstKeyCode& keyCode);
    virtual bool onKeyUp(VstKeyCode& keyCode);
    virtual bool onWheel(float distance);
    virtual bool setKnobMode(int mode);

protected:
    AudioEffect* effect;
    void* systemWindow;      // parent window; null while closed
    void* windowController;  // the second pointer given to open
};
