#pragma once

#include "Files/ScannedFile.h"
#include "Store/EnumText.h"

#include <QString>

namespace velmora {

// What the analysis pipeline is doing, with the progress the running stage
// reported. The pipeline forwards these values as the stages report them; it
// computes no fractions of its own.
class OrganizerPhase {
public:
    enum class Kind {
        scanning,          // payload: scanProgress
        measuringJunk,     // payload: path
        findingDuplicates, // payload: checkedBytes, totalBytes
        comparingImages,   // payload: done, total
        planning,          // no payload; reported once
    };

    static OrganizerPhase scanning(const ScanProgress& progress);
    static OrganizerPhase measuringJunk(const QString& path);
    static OrganizerPhase findingDuplicates(qint64 checkedBytes, qint64 totalBytes);
    static OrganizerPhase comparingImages(int done, int total);
    static OrganizerPhase planning();

    Kind kind() const { return m_kind; }
    const ScanProgress& scanProgress() const { return m_scanProgress; }
    const QString& path() const { return m_path; }
    qint64 checkedBytes() const { return m_checked; }
    qint64 totalBytes() const { return m_total; }
    int done() const { return int(m_checked); }
    int total() const { return int(m_total); }

    bool operator==(const OrganizerPhase&) const = default;

private:
    explicit OrganizerPhase(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    ScanProgress m_scanProgress;
    QString m_path;
    qint64 m_checked = 0; // checked bytes, or images done
    qint64 m_total = 0;   // total bytes, or images in all
};

// The case name.
QString toRaw(OrganizerPhase::Kind kind);
template <>
QList<OrganizerPhase::Kind> allCases<OrganizerPhase::Kind>();

} // namespace velmora
