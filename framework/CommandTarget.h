#pragma once

#include <functional>
#include <unordered_map>

// An object on the command route: a table from command id to handler.
class CommandTarget {
public:
    virtual ~CommandTarget() = default;

    // True when this target has a handler for id (and, if the handler has a condition, the condition holds).
    bool HasCommand(int id) const;
    // Runs the handler of id; false when this target has none.
    bool OnCmdMsg(int id);

protected:
    // Adds the handler of id; an optional condition makes the command available only while it is true.
    void addCommand(int id, std::function<void()> handler, std::function<bool()> available = {});

private:
    struct Handler {
        std::function<void()> run;
        std::function<bool()> available;
    };
    std::unordered_map<int, Handler> m_handlers;
};
