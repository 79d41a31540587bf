-- The same program as ifloop.kvs, with global variables.
a = {}
for i = 0, 999 do
  a[i] = (i * 7919) - ((i * 7919) // 1000) * 1000
end
lo = 0
mid = 0
hi = 0
for p = 1, 200 do
  for i = 0, 999 do
    v = a[i]
    if v < 500 then
      if v < 250 then
        lo = lo + 1
      else
        mid = mid + 1
      end
    else
      if v >= 900 then
        hi = hi + 1
      else
        mid = mid + 1
      end
    end
  end
end
print(lo, mid, hi)
