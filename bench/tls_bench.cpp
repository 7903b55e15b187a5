// Registers behind ser2net's TLS accepter (client certificates, an authdir) against the same
// simulators behind its plain ports, on loopback: the handshake a run pays once, what TLS adds to
// each exchange, and a paced goods write over rfc2217+tls:// against the direct one.
#include "bench.h"
#include "runtiming.h"

#include "link/kktlink.h"
#include "link/tlsfiles.h"
#include "samplegoods.h"
#include "ser2netserver.h"
#include "simserver.h"
#include "testcerts.h"

#include <QElapsedTimer>
#include <QThread>

namespace {

// Timed parameter reads per address for each command median.
constexpr int kCommands = 300;
// Runs of one command per address; with the 200 ms wait before each, that stage sleeps at least 6
// s per address.
constexpr int kRuns = 30;
// Goods written in each paced run; the metric names carry the same 400.
constexpr int kGoods = 400;
constexpr int kTimeOutMs = 2000;

KktLinkArgs Args(const QString& port)
{
    return ArgsFor(port, kTimeOutMs);
}

// A run of one command: connecting (and the handshake) included. ser2net lets go of a line a moment
// after its client has gone and refuses the next meanwhile: each run starts after that moment.
double FirstCommandMs(KktLink& link, const KktLinkArgs& args)
{
    std::vector<double> ms;
    QString value;
    for (int i = 0; i < kRuns; ++i) {
        // The wait comes before t starts, so it is not part of the measured time.
        QThread::msleep(200);
        QElapsedTimer t;
        t.start();
        // Created after t starts, so connecting and any TLS handshake fall inside the time; the
        // run ends with each iteration.
        const KktLinkRun run(link);
        if (link.KktParam(args, KKT_READ, 0, 1, 1, value) != KKT_OK)
            BenchFail(QStringLiteral("a parameter read through %1 failed").arg(args.port));
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return Median(ms);
}

}  // namespace

KKT_BENCH(tls, "tls_command_rfc2217_median", "tls_command_rfc2217_tls_median", "tls_overhead_per_exchange_ms",
          "tls_command_tcp_median", "tls_command_tcp_tls_median", "tls_overhead_tcp_per_exchange_ms",
          "tls_run_of_one_rfc2217_ms", "tls_run_of_one_rfc2217_tls_ms", "tls_handshake_ms",
          "tls_goods_400_direct_115200", "tls_goods_400_rfc2217_tls_115200", "tls_goods_400_rfc2217_tls_vs_direct")
{
    // Declared first so they are destroyed last: the server and simulators go before the
    // certificates and the runtime folder.
    TestRuntimeDir runtime;
    TestCerts certs;
    if (!certs.made())
        BenchFail(QStringLiteral("the TLS certificates were not made"));
    // Five separate simulators: direct is opened by its device path with nothing between, and each
    // of the other four backs one server line.
    TestSim direct(115200), plainSim(115200), tlsSim(115200), rawSim(115200), rawTlsSim(115200);
    for (TestSim* sim : {&direct, &plainSim, &tlsSim, &rawSim, &rawTlsSim})
        if (!sim->started())
            BenchFail(QStringLiteral("TLS simulator did not start: ") + sim->error());
    // A line whose ser2net side uses the accepter certificate and the authdir of the test
    // certificates.
    const auto tls = [&certs](const QString& device, bool rfc2217) {
        Ser2netServer::Line line{device, rfc2217};
        line.tls = certs.accepter();
        line.authdir = certs.authdir();
        return line;
    };
    // The order fixes the address indices used below: 0 plain RFC 2217, 1 RFC 2217 over TLS, 2 raw
    // TCP, 3 raw TCP over TLS.
    Ser2netServer server({{plainSim.devicePath(), true}, tls(tlsSim.devicePath(), true), {rawSim.devicePath(), false},
                          tls(rawTlsSim.devicePath(), false)});
    if (!server.started())
        BenchFail(QStringLiteral("ser2net did not start"));
    // The client files are set before the first TLS connection and stay set until the end of the
    // bench.
    SetTlsFilesOverride(certs.client());
    KktLink link;

    // Each pair differs only in TLS, so the difference of medians is the cost per exchange: 1.9 ms
    // with TLS against 1.2 ms without gives 0.7 ms.
    const double rfc = RunCommandMs(link, Args(server.address(0)), kCommands);
    const double rfcTls = RunCommandMs(link, Args(server.address(1)), kCommands);
    const double tcp = RunCommandMs(link, Args(server.address(2)), kCommands);
    const double tcpTls = RunCommandMs(link, Args(server.address(3)), kCommands);
    out.push_back({QStringLiteral("tls_command_rfc2217_median"), rfc, QStringLiteral("ms")});
    out.push_back({QStringLiteral("tls_command_rfc2217_tls_median"), rfcTls, QStringLiteral("ms")});
    out.push_back({QStringLiteral("tls_overhead_per_exchange_ms"), rfcTls - rfc, QStringLiteral("ms")});
    out.push_back({QStringLiteral("tls_command_tcp_median"), tcp, QStringLiteral("ms")});
    out.push_back({QStringLiteral("tls_command_tcp_tls_median"), tcpTls, QStringLiteral("ms")});
    out.push_back({QStringLiteral("tls_overhead_tcp_per_exchange_ms"), tcpTls - tcp, QStringLiteral("ms")});

    // Both runs include connecting; their difference is reported as the handshake.
    const double once = FirstCommandMs(link, Args(server.address(0)));
    const double onceTls = FirstCommandMs(link, Args(server.address(1)));
    out.push_back({QStringLiteral("tls_run_of_one_rfc2217_ms"), once, QStringLiteral("ms")});
    out.push_back({QStringLiteral("tls_run_of_one_rfc2217_tls_ms"), onceTls, QStringLiteral("ms")});
    out.push_back({QStringLiteral("tls_handshake_ms"), onceTls - once, QStringLiteral("ms")});

    const TGridData goods = SampleGoods();
    // The direct run opens the simulator's device itself, while the other goes through ser2net's
    // TLS line; 4.4 s against 4.0 s gives a ratio of 1.1.
    const double straight = RunGoodsSeconds(link, Args(direct.devicePath()), goods, kGoods);
    const double overTls = RunGoodsSeconds(link, Args(server.address(1)), goods, kGoods);
    out.push_back({QStringLiteral("tls_goods_400_direct_115200"), straight, QStringLiteral("s")});
    out.push_back({QStringLiteral("tls_goods_400_rfc2217_tls_115200"), overTls, QStringLiteral("s")});
    out.push_back({QStringLiteral("tls_goods_400_rfc2217_tls_vs_direct"), overTls / straight, QStringLiteral("x")});
    // Clears the override before the certificates go out of scope.
    SetTlsFilesOverride({});
}
