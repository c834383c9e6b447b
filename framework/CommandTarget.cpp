#include "CommandTarget.h"

#include <utility>

bool CommandTarget::HasCommand(int id) const
{
    const auto it = m_handlers.find(id);
    if (it == m_handlers.end())
        return false;
    return !it->second.available || it->second.available();
}

bool CommandTarget::OnCmdMsg(int id)
{
    if (!HasCommand(id))
        return false;
    // A copy, so that a handler which closes (and so destroys) this target does not run from freed memory.
    const std::function<void()> run = m_handlers.at(id).run;
    run();
    return true;
}

void CommandTarget::addCommand(int id, std::function<void()> handler, std::function<bool()> available)
{
    m_handlers[id] = Handler { std::move(handler), std::move(available) };
}
