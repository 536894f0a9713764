/*
 * Fills the first "%d" of a request; a text without one comes back unchanged.
 */
#include <velmora/flash/FlvPlayerMovie.h>

namespace velmora::flash {

QString FormatRequest(QStringView request, int number)
{
    QString text = request.toString();
    qsizetype at = text.indexOf(u"%d");
    if (at >= 0)
        text.replace(at, 2, QString::number(number));
    return text;
}

}
