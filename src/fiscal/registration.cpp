/*
 * Runs the registration and registration-data exchanges over a KktLink and turns each result into
 * a report that carries the text of the message box. It also maps a data request's outcome to a
 * state, with that state's label text and colour. RegistrationFun converts the form before
 * anything goes out and calls the optional `sending` callback just before the link call.
 * FiscalDataRequestFun reads into a local record and copies it to the caller only on KKT_OK.
 */
#include "fiscal/registration.h"

RegistrationReport RegistrationFun(KktLink& link, const KktLinkArgs& args, uint8_t reregistration,
                                   const ReasonFlags& reasons, const TFiscalForm& form, RegistrationData& data,
                                   const std::function<void()>& sending)
{
    RegistrationReport report;
    // When conversion fails, the report keeps its default outcome InputRejected together with the
    // message the conversion wrote; nothing is sent and `sending` never runs.
    if (!FormToRegistration(form, data, report.message))
        return report;
    // Called only once the input has been accepted, so a caller can tie its own work to a request
    // that really goes out.
    if (sending)
        sending();
    report.result = link.KktRegister(args, reregistration, reasons, data);
    if (report.result != KKT_OK) {
        report.outcome = RegistrationReport::LinkFailed;
        report.message = QStringLiteral("Внимание!\r\nОшибка (%1) при регистрации кассы!").arg(report.result);
        // A network connection that broke after the request left: the register may be registered.
        if (link.lastRequestMayHaveArrived())
            report.message += QStringLiteral("\r\nСвязь прервалась после отправки запроса: регистрация могла "
                                             "состояться. Прежде всего выполните \"Запрос регистрационных данных\".");
        return report;
    }
    // Done is reached only on KKT_OK; a nonzero `reregistration` picks the re-registration text.
    report.outcome = RegistrationReport::Done;
    report.message = reregistration ? QStringLiteral("Перерегистрация выполнена успешно!")
                                    : QStringLiteral("Регистрация выполнена успешно!");
    return report;
}

DataRequestReport FiscalDataRequestFun(KktLink& link, const KktLinkArgs& args, RegistrationData& data)
{
    // The link fills the record from any answer with a good checksum; a failed status must not
    // overwrite what the window holds.
    RegistrationData answer;
    DataRequestReport report;
    report.result = link.KktRegData(args, answer);
    if (report.result != KKT_OK) {
        report.message =
            QStringLiteral("Внимание!\r\nОшибка (%1) при запросе регистрационных данных!").arg(report.result);
        return report;
    }
    data = answer;
    return report;
}

RegState RegStateOf(const DataRequestReport& report, const RegistrationData& data)
{
    // A failed request gives Unknown whatever `data` holds, because `data` was left unchanged by
    // that request.
    if (!report.ok())
        return RegState::Unknown;
    // Only exactly 1 counts as registered; every other value gives NotRegistered.
    return data.Registered == 1 ? RegState::Registered : RegState::NotRegistered;
}

QString RegStateText(RegState state)
{
    switch (state) {
    case RegState::Registered: return QStringLiteral("Касса зарегистрирована");
    case RegState::NotRegistered: return QStringLiteral("Касса не зарегистрирована");
    case RegState::Unknown: break;
    }
    // Unknown, and any value outside the three listed, falls through to the failure text.
    return QStringLiteral("Не удалось получить состояние кассы");
}

Rgb RegStateColour(RegState state)
{
    switch (state) {
    case RegState::Registered: return {0, 230, 115};
    case RegState::NotRegistered: return {248, 126, 5};
    case RegState::Unknown: break;
    }
    // Unknown and any unlisted value get red, matching the failure text above.
    return {255, 0, 0};
}
