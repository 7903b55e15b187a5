/*
 * Turns one register command's report into a single status-bar line: the command's name, a colon,
 * then a result phrase that names where the command went. A broken connection is reported first,
 * then a failed line (port not opened, no answer, bad checksum) with advice that depends on
 * whether the port is a network address, then success, a register that stayed busy after retries,
 * or an error code the register returned. LinkPlaceText supplies the place in every branch.
 */
#include "link/resulttext.h"

#include "link/netaddress.h"

QString KktCommandName(char command)
{
    switch (command) {
    case 'u': return QStringLiteral("Запрос состояния ККТ");
    case 'p': return QStringLiteral("Параметр ККТ");
    case 'T': return QStringLiteral("Товар");
    case 'a': return QStringLiteral("Агент");
    case 'c': return QStringLiteral("Очистка базы товаров");
    case 'g': return QStringLiteral("Запрос регистрационных данных");
    case 'x': return QStringLiteral("Регистрация ККТ");
    // Any letter not listed above still gets a readable name, built from the letter itself.
    default: return QStringLiteral("Команда \"%1\"").arg(QLatin1Char(command));
    }
}

QString LinkPlaceText(const KktLinkArgs& link)
{
    // A raw TCP name is shown alone, because its speed is set by the device server and the
    // configured speed would mislead.
    return IsRawTcpPortName(link.port) ? link.port : QStringLiteral("%1, %2 бод").arg(link.port).arg(link.speed);
}

QString KktResultText(const KktCommandReport& r)
{
    const QString where = LinkPlaceText(r.link);
    QString what;
    // A break is checked before linkFailed and the result code, so it decides the text whatever
    // result the report also carries.
    if (r.connectionBroken) {
        what = QStringLiteral("код 2 - связь прервана (%1): %2.").arg(where, r.brokenError);
        if (r.requestMayHaveArrived)
            what += QStringLiteral(" Запрос мог дойти до ККТ: прежде всего выполните \"Запрос регистрационных данных\".");
        return KktCommandName(r.command) + QStringLiteral(": ") + what;
    }
    if (r.linkFailed) {
        switch (r.result) {
        case KKT_PORT_FAILED:
            what = QStringLiteral("код 1 - порт не открылся (%1): %2.")
                       .arg(where, PortOpenFailureText(r.openFailure, r.openError));
            break;
        case KKT_NO_ANSWER:
            what = QStringLiteral("код 2 - нет ответа (%1): ККТ выключена или у неё другой порт, скорость или номер.")
                       .arg(where);
            break;
        // Every link failure other than a port that did not open or a register that did not answer
        // is reported as a bad checksum.
        default:
            what = QStringLiteral("код 3 - неверная контрольная сумма ответа (%1): другая скорость ККТ или помехи.")
                       .arg(where);
            break;
        }
        // The search finds a register on another port or speed; a network address has neither to try.
        const QString advice = IsNetworkPortName(r.link.port)
            ? QStringLiteral(" Проверьте адрес, сервер портов и сеть.")
            : QStringLiteral(" Поможет \"Найти ККТ\" в настройках связи.");
        return KktCommandName(r.command) + QStringLiteral(": ") + what + advice;
    }
    // When the line worked, a result that is neither OK nor a repeat status counts as the
    // register's own error. For example, a repeat status reads as busy after KktLink::kAttempts
    // tries.
    if (r.result == KKT_OK) {
        what = QStringLiteral("выполнено (%1).").arg(where);
        if (!r.linkEvents.isEmpty())  // a break the command went through
            what += QLatin1Char(' ') + r.linkEvents.last();
    } else if (KktLink::IsRepeatStatus(r.result))
        what = QStringLiteral("код %1 - ККТ осталась занята после %2 попыток (%3); повторите позже.")
                   .arg(r.result)
                   .arg(KktLink::kAttempts)
                   .arg(where);
    else
        what = QStringLiteral("код %1 - ошибка, которую вернула сама ККТ (%2).").arg(r.result).arg(where);
    return KktCommandName(r.command) + QStringLiteral(": ") + what;
}
