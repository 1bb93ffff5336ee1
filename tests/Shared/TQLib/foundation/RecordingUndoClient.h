#pragma once
// A client of the undo manager whose whole state is a few parameters: it saves and loads them as one
// chunk and counts every call the undo manager makes. Base is TQUndoClient or a plug-in base.
#include "foundation/TQChunk.h"
#include "foundation/TQChunkableClass.h"
#include "foundation/TQUndoManager.h"

#include <utility>
#include <vector>

namespace tqtest {

template <class Base>
class RecordingUndoClient : public Base {
public:
    using Base::Base;

    std::vector<float> params = std::vector<float>(8, 0.0f);
    int saves = 0, loads = 0, backups = 0, restores = 0;
    std::vector<std::pair<int, float>> sets;
    TQUndoManager* pushDuringLoad = nullptr;  // pushes an entry from inside a load

    class State : public TQChunkableClass {
    public:
        explicit State(RecordingUndoClient& c) : client(c) {}
        int read(TQChunk& c, bool) override {
            for (float& p : client.params)
                p = c.getFloat();
            return 1;
        }
        void write(TQChunk& c) override {
            for (float p : client.params)
                c.addFloat(p);
        }
        RecordingUndoClient& client;
    };

    void save(TQChunk& chunk, int, TQPresetDescription*) override {
        ++saves;
        State s(*this);
        saveClass(&s, chunk);
    }
    bool loadWithFadeInOut(TQChunk& chunk, int) override {
        ++loads;
        if (pushDuringLoad != nullptr)
            pushDuringLoad->createUndo();
        State s(*this);
        return loadClass(&s, chunk);
    }
    void backupSnapIso() override { ++backups; }
    void restoreSnapIso() override { ++restores; }
    float getParameter(int id) override {
        return id >= 0 && static_cast<std::size_t>(id) < params.size() ? params[id] : 0.0f;
    }
    void setParameter(int id, float v) override {
        sets.emplace_back(id, v);
        if (id >= 0 && static_cast<std::size_t>(id) < params.size())
            params[id] = v;
    }
};

}  // namespace tqtest
