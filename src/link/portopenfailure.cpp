/*
 * Builds the user's message for a failed open: a fixed phrase for the failure's kind, then the
 * system's own text where it adds something, after a colon, in parentheses, or not at all,
 * depending on the kind.
 */
#include "link/serialport.h"

QString PortOpenFailureText(PortOpenFailure failure, const QString& systemText)
{
    QString what;
    switch (failure) {
    case PortOpenFailure::Missing: what = QStringLiteral("такого порта нет (устройство отключено?)"); break;
    case PortOpenFailure::Busy: what = QStringLiteral("порт занят другой программой"); break;
    case PortOpenFailure::Denied: what = QStringLiteral("нет доступа к порту"); break;
    case PortOpenFailure::Settings: what = QStringLiteral("порт не принял скорость или параметры линии"); break;
    case PortOpenFailure::Malformed: what = QStringLiteral("неверный сетевой адрес"); break;
    case PortOpenFailure::Unresolved: what = QStringLiteral("имя хоста не найдено"); break;
    case PortOpenFailure::Refused: what = QStringLiteral("по адресу никто не принимает соединения"); break;
    case PortOpenFailure::NoAnswer: what = QStringLiteral("адрес не отвечает"); break;
    case PortOpenFailure::Unreachable: what = QStringLiteral("адрес недоступен"); break;
    case PortOpenFailure::Closed:
        what = QStringLiteral("сервер закрыл соединение (занят другим клиентом или его порт недоступен)");
        break;
    case PortOpenFailure::TelnetServer: what = QStringLiteral("это порт RFC 2217"); break;
    case PortOpenFailure::NoNegotiation:
        what = QStringLiteral("сервер не согласует RFC 2217 (порт без telnet? укажите tcp://…)");
        break;
    case PortOpenFailure::NoBinary:
        what = QStringLiteral("сервер RFC 2217 не согласился на двоичный режим (BINARY): байты кадров были бы искажены");
        break;
    case PortOpenFailure::TlsFiles: what = QStringLiteral("сертификат или ключ клиента не годится"); break;
    case PortOpenFailure::TlsServerCertificate: what = QStringLiteral("сервер не прошёл проверку TLS"); break;
    case PortOpenFailure::TlsClientRefused: what = QStringLiteral("сервер TLS не впустил клиента"); break;
    case PortOpenFailure::NotTls: what = QStringLiteral("это порт без TLS"); break;
    // None still gets a generic phrase, so asking without a failure yields readable text.
    case PortOpenFailure::None: what = QStringLiteral("порт не открылся"); break;
    }
    // Trimmed so that whitespace alone counts as no system text and no stray spaces reach the
    // message.
    const QString system = systemText.trimmed();
    switch (failure) {
    case PortOpenFailure::Refused:
    case PortOpenFailure::NoAnswer:
        // The system's words ("Connection refused", "timed out") say nothing more than ours.
        return what;
    // Here the system text only names the cause, so it follows in parentheses: Unresolved with
    // "Name or service not known" becomes the phrase, a space and "(Name or service not known)".
    case PortOpenFailure::Unresolved:
    case PortOpenFailure::Unreachable:
        return system.isEmpty() ? what : QStringLiteral("%1 (%2)").arg(what, system);
    // Every other kind, None included, takes the system text as detail after a colon, such as the
    // dialout hint for Denied; an empty system text leaves the phrase alone.
    default:
        return system.isEmpty() ? what : QStringLiteral("%1: %2").arg(what, system);
    }
}
