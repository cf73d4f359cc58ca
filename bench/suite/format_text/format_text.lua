-- Formatting: a report of rows built with format, numbers with two
-- decimals, padded columns made by repetition, and the result measured.
local rows, checksum = {}, 0
for i = 0, 99999 do
  local price = (i % 1000) / 8
  local name = "item" .. (i % 500)
  local pad = string.rep(".", 12 - #name)
  local row = string.format("%s%s %.2f x%d", name, pad, price, i % 9)
  checksum = checksum + #row
  rows[#rows + 1] = row
end
local text = table.concat(rows, "\n")
print(rows[#rows] .. " | " .. checksum .. " " .. #text)
