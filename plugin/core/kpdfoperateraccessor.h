// SPDX-License-Identifier: MIT
#pragma once

// Between the entry object and the handlers: reads the action and dispatches.

#include <QObject>

class KAppContext;
class KPagesHandleAgent;

class KPdfOperaterAccessor : public QObject
{
    Q_OBJECT
public:
    explicit KPdfOperaterAccessor(QObject* parent);
    ~KPdfOperaterAccessor() override;

    void setAgent(KPagesHandleAgent* agent);
    KPagesHandleAgent* agent() const { return m_agent; }

    // Runs the handler of the context's "action", synchronously; unknown actions do nothing.
    // Always true.
    bool execute(KAppContext context);

    // The context's "action" as a number: 0 when absent or not numeric.
    static int actionOf(const KAppContext& context);

private:
    KPagesHandleAgent* m_agent = nullptr; // owned
};
