/*
 * Builds progress values for the analysis stages and names their kinds. Each factory starts from
 * the private constructor, which sets just the kind, then fills the payload fields belonging to
 * that kind and leaves the rest as constructed. Byte counts and image counts share one pair of
 * 64-bit fields, so the kind decides how a reader should take them.
 */
#include "Organizer/OrganizerPhase.h"

namespace velmora {

OrganizerPhase OrganizerPhase::scanning(const ScanProgress& progress)
{
    OrganizerPhase phase(Kind::scanning);
    phase.m_scanProgress = progress;
    return phase;
}

OrganizerPhase OrganizerPhase::measuringJunk(const QString& path)
{
    OrganizerPhase phase(Kind::measuringJunk);
    phase.m_path = path;
    return phase;
}

OrganizerPhase OrganizerPhase::findingDuplicates(qint64 checkedBytes, qint64 totalBytes)
{
    OrganizerPhase phase(Kind::findingDuplicates);
    phase.m_checked = checkedBytes;
    phase.m_total = totalBytes;
    return phase;
}

OrganizerPhase OrganizerPhase::comparingImages(int done, int total)
{
    OrganizerPhase phase(Kind::comparingImages);
    // Widened into the field findingDuplicates also uses; done() narrows it back without loss, as
    // it came from an int.
    phase.m_checked = done;
    phase.m_total = total;
    return phase;
}

OrganizerPhase OrganizerPhase::planning()
{
    return OrganizerPhase(Kind::planning);
}

QString toRaw(OrganizerPhase::Kind kind)
{
    switch (kind) {
    case OrganizerPhase::Kind::scanning:
        return QStringLiteral("scanning");
    case OrganizerPhase::Kind::measuringJunk:
        return QStringLiteral("measuringJunk");
    case OrganizerPhase::Kind::findingDuplicates:
        return QStringLiteral("findingDuplicates");
    case OrganizerPhase::Kind::comparingImages:
        return QStringLiteral("comparingImages");
    case OrganizerPhase::Kind::planning:
        return QStringLiteral("planning");
    }
    return {};
}

template <>
QList<OrganizerPhase::Kind> allCases<OrganizerPhase::Kind>()
{
    // In declaration order, kept by hand along with toRaw.
    return {OrganizerPhase::Kind::scanning, OrganizerPhase::Kind::measuringJunk,
            OrganizerPhase::Kind::findingDuplicates, OrganizerPhase::Kind::comparingImages,
            OrganizerPhase::Kind::planning};
}

} // namespace velmora
