-- Builds a staff roster of generated people and heap-sorts it three ways,
-- each by several keys (department, salary, name, age...), then reports
-- department medians, the youngest and oldest, and the commonest names.

local function next_rand(s) return (s * 48271) % 2147483647 end

local function make_roster(n, seed)
  local syllables = { "ka", "lo", "mi", "ra", "ne", "to", "su", "vi", "de", "an", "bo", "el" }
  local depts = { "sales", "tools", "parts", "admin", "field", "legal", "docks" }
  local people = {}
  local s = seed
  for id = 0, n - 1 do
    s = next_rand(s)
    local parts = 2 + s % 2
    local name = ""
    for _ = 1, parts do
      s = next_rand(s)
      name = name .. syllables[s % #syllables + 1]
    end
    s = next_rand(s)
    local dept = depts[s % #depts + 1]
    s = next_rand(s)
    local age = 20 + s % 45
    s = next_rand(s)
    local salary = 20000 + (s % 800) * 100
    people[#people + 1] = { id = id, name = name, dept = dept, age = age, salary = salary }
  end
  return people
end

-- -1, 0 or 1 as text a sorts before, with or after text b.
local function text_cmp(a, b)
  if a == b then return 0 end
  if a < b then return -1 end
  return 1
end

local function by_dept_pay(a, b)
  local c = text_cmp(a.dept, b.dept)
  if c ~= 0 then return c < 0 end
  if a.salary ~= b.salary then return a.salary > b.salary end
  c = text_cmp(a.name, b.name)
  if c ~= 0 then return c < 0 end
  return a.id < b.id
end

local function by_age_name_desc(a, b)
  if a.age ~= b.age then return a.age < b.age end
  local c = text_cmp(a.name, b.name)
  if c ~= 0 then return c > 0 end
  return a.id < b.id
end

local function by_name(a, b)
  local c = text_cmp(a.name, b.name)
  if c ~= 0 then return c < 0 end
  return a.id < b.id
end

-- The heap lives in xs[1..size].
local function sift_down(xs, root, size, before)
  local r = root
  while r * 2 <= size do
    local child = r * 2
    if child + 1 <= size and before(xs[child], xs[child + 1]) then child = child + 1 end
    if before(xs[r], xs[child]) then
      xs[r], xs[child] = xs[child], xs[r]
      r = child
    else
      return
    end
  end
end

local function heap_sort(list, before)
  local xs = {}
  for i = 1, #list do xs[i] = list[i] end
  local n = #xs
  for i = math.floor(n / 2), 1, -1 do sift_down(xs, i, n, before) end
  for last = n, 2, -1 do
    xs[1], xs[last] = xs[last], xs[1]
    sift_down(xs, 1, last - 1, before)
  end
  return xs
end

local function in_order(xs, before)
  for i = 2, #xs do
    if before(xs[i], xs[i - 1]) then return false end
  end
  return true
end

local function describe(p)
  return "#" .. p.id .. " " .. p.name .. " (" .. p.dept .. ", " .. p.age .. ") " .. p.salary
end

-- End of the run of people from i on whose field is the same.
local function run_end(xs, i, field)
  local j = i + 1
  while j <= #xs do
    if xs[j][field] ~= xs[i][field] then return j end
    j = j + 1
  end
  return j
end

local people = make_roster(40000, 777)

local by_dept = heap_sort(people, by_dept_pay)
print("by department and pay: first " .. describe(by_dept[1]) .. ", last " .. describe(by_dept[#by_dept]))
local i = 1
while i <= #by_dept do
  local j = run_end(by_dept, i, "dept")
  local total = 0
  for k = i, j - 1 do total = total + by_dept[k].salary end
  local middle = by_dept[i + math.floor((j - i) / 2)]
  print("  " .. middle.dept .. ": " .. (j - i) .. " people, payroll " .. total .. ", median pay " .. middle.salary .. " (" .. middle.name .. ")")
  i = j
end

local by_age = heap_sort(people, by_age_name_desc)
local checksum = 0
for k = 1, #by_age do
  checksum = (checksum + k * by_age[k].id) % 1000000007
end
print("by age, names descending: youngest " .. describe(by_age[1]) .. ", oldest " .. describe(by_age[#by_age]) .. ", order checksum " .. checksum)

local named = heap_sort(people, by_name)
local distinct, best_name, best_run = 0, "", 0
i = 1
while i <= #named do
  local j = run_end(named, i, "name")
  distinct = distinct + 1
  if j - i > best_run then
    best_run = j - i
    best_name = named[i].name
  end
  i = j
end
print("by name: " .. distinct .. " distinct names, first " .. describe(named[1]) .. ", commonest " .. best_name .. " x" .. best_run)
print("orders hold: " .. tostring(in_order(by_dept, by_dept_pay)) .. " " .. tostring(in_order(by_age, by_age_name_desc)) .. " " .. tostring(in_order(named, by_name)))
