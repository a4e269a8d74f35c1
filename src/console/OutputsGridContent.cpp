#include "console/OutputsGridContent.h"

#include "common/Secrets.h"
#include "service/ServiceOutputs.h"

namespace kestrune {

namespace outputsgrid {

namespace {
// What a File/FTP output's status cell shows while its status is the long failure message.
constexpr qint32 kFileNoConnection = 8;
}  // namespace

GridCellText statusCell(int type, const iKIVOutput& output, bool forceColour, qint32 forcedColour) {
  qint32 colour = 0;
  GridCellText cell;
  cell.text = output.GetStatusString(colour);
  if (type == outputtype::FileFTP && output.Status() == kFileNoConnection)
    cell.text = QStringLiteral("(Click for Details)");
  cell.back = forceColour ? forcedColour : colour;
  cell.fore = cell.back == gridcolour::Black ? statuscolour::White : gridcolour::NearBlack;
  return cell;
}

std::vector<OutputGridRow> rows(const cKIVService& service) {
  std::vector<OutputGridRow> out;
  out.reserve(service.TotalNumberOutputs());
  for (int type : kRowOrder) {
    for (int n = 1; n <= service.OutputCount(type); ++n) {
      OutputGridRow row;
      row.type = type;
      row.number = n;
      if (const iKIVOutputPtr output = serviceOutput(service, type, n)) {
        row.output = output->GetShortTypeDescription();
        row.status = statusCell(type, *output);
        // An output names its peer as its settings hold it; a user and password before the host
        // stay out of the grid.
        row.information = secrets::hideSecrets(output->GetInformationString());
      }
      out.push_back(row);
    }
  }
  return out;
}

qint32 progressTextColour(qint32 background) {
  return background == statuscolour::White ? gridcolour::Black : gridcolour::NearBlack;
}

}  // namespace outputsgrid
}  // namespace kestrune
