#pragma once
// A QIODevice over a storage stream, so that the archive of a document can be
// written to and read from the "Contents" stream of its compound file.

#include "platform/storage/storage.h"

#include <QIODevice>

class CStreamDevice : public QIODevice {
    Q_OBJECT
public:
    // Holds a reference to the stream while it lives.
    explicit CStreamDevice(IStream* stream, QObject* parent = nullptr);
    ~CStreamDevice() override;

    bool isSequential() const override { return false; }
    qint64 size() const override;
    bool seek(qint64 pos) override;
    // The status of the last failed stream call (S_OK when none failed).
    HRESULT lastError() const { return m_error; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool at(qint64 pos);

    IStream* m_stream;
    HRESULT m_error = S_OK;
};
